#include "services/export/export_saving.h"

#include "services/diagnostics/diagnostics_log.h"
#include "services/export/export_formatting.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QtConcurrent>

#include <exception>

namespace {

// Thrown by the file's sink to stop building once a write has failed.
struct WriteFailed {};

ExportResult writeStreamed(const QString &path, const ExportSaving::Writer &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return ExportResult::failed(ExportSaving::writeFailure(file.error()), ExportSaving::kWriteFailure);
    DocumentOutput output([&file](QByteArrayView utf8) {
        if (file.write(utf8.data(), utf8.size()) != utf8.size())
            throw WriteFailed{};
    });
    try {
        write(output);
        output.finish();
    } catch (const WriteFailed &) {
        return ExportResult::failed(ExportSaving::writeFailure(file.error()), ExportSaving::kWriteFailure);
    } catch (const std::exception &error) {
        return ExportResult::failed(
            ExportSaving::describe("could not build the document", QString::fromLocal8Bit(error.what())),
            LoggedError::from(error).typeName);
    }
    if (!file.commit())
        return ExportResult::failed(ExportSaving::writeFailure(file.error()), ExportSaving::kWriteFailure);
    return ExportResult::saved(path);
}

} // namespace

QFuture<ExportResult> ExportSaving::chooseThenWrite(Writer write, const FileTypeGroup &group,
                                                    const ExportRequest &request,
                                                    const SaveLocationChooser &choose)
{
    return choose(group, suggestedName(request, group))
        .then(qApp,
              [write = std::move(write)](const SaveLocation &location) {
                  switch (location.kind) {
                  case SaveLocation::Kind::chosen:
                      return QtConcurrent::run(writeStreamed, location.path, write);
                  case SaveLocation::Kind::refused:
                      return QtFuture::makeReadyFuture(ExportResult::refused(ExportLocation::refusedText()));
                  case SaveLocation::Kind::cancelled:
                      break;
                  }
                  return QtFuture::makeReadyFuture(ExportResult::cancelled());
              })
        .unwrap();
}

QString ExportSaving::suggestedName(const ExportRequest &request, const FileTypeGroup &group)
{
    return ExportFormatting::suggestedFileName(request.displayName, request.dateTo, group.extensions.value(0),
                                               request.dateFrom);
}

QString ExportSaving::writeFailure(QFileDevice::FileError error)
{
    const char *kind = "the file system refused it";
    switch (error) {
    case QFileDevice::OpenError:
        kind = "the file could not be created there";
        break;
    case QFileDevice::WriteError:
        kind = "writing failed";
        break;
    case QFileDevice::ResourceError:
        kind = "out of disk space or another resource";
        break;
    case QFileDevice::PermissionsError:
        kind = "permission denied";
        break;
    case QFileDevice::RenameError:
        kind = "the finished file could not replace the old one";
        break;
    default:
        break;
    }
    return describe("could not write the file", QString::fromLatin1(kind));
}

QString ExportSaving::describe(const char *step, const QString &reason)
{
    return QString::fromLatin1(step) + QStringLiteral(": ") + reason;
}
