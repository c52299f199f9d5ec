#include "services/export/export_saving.h"

#include "services/diagnostics/diagnostics_log.h"
#include "services/export/export_formatting.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QtConcurrent>

#include <exception>

namespace {

struct Built {
    QByteArray bytes;
    QString error;
    QString errorType;
};

Built buildGuarded(const ExportSaving::Builder &build)
{
    try {
        return {build(), {}, {}};
    } catch (const std::exception &error) {
        return {{},
                ExportSaving::describe("could not build the document", QString::fromLocal8Bit(error.what())),
                LoggedError::from(error).typeName};
    }
}

ExportResult writeResult(const QString &path, const QByteArray &bytes)
{
    const QString error = ExportSaving::writeFile(path, bytes);
    return error.isEmpty() ? ExportResult::saved(path)
                           : ExportResult::failed(error, ExportSaving::kWriteFailure);
}

} // namespace

QFuture<ExportResult> ExportSaving::buildThenSave(Builder build, const FileTypeGroup &group,
                                                  const ExportRequest &request,
                                                  const SaveLocationChooser &choose)
{
    const QString suggestedName = ExportSaving::suggestedName(request, group);
    return QtConcurrent::run(buildGuarded, std::move(build))
        .then(qApp,
              [group, suggestedName, choose](const Built &built) {
                  if (!built.error.isEmpty())
                      return QtFuture::makeReadyFuture(ExportResult::failed(built.error, built.errorType));
                  return choose(group, suggestedName)
                      .then(qApp,
                            [bytes = built.bytes](const SaveLocation &location) {
                                switch (location.kind) {
                                case SaveLocation::Kind::chosen:
                                    return QtConcurrent::run(writeResult, location.path, bytes);
                                case SaveLocation::Kind::refused:
                                    return QtFuture::makeReadyFuture(
                                        ExportResult::refused(ExportLocation::refusedText()));
                                case SaveLocation::Kind::cancelled:
                                    break;
                                }
                                return QtFuture::makeReadyFuture(ExportResult::cancelled());
                            })
                      .unwrap();
              })
        .unwrap();
}

QString ExportSaving::suggestedName(const ExportRequest &request, const FileTypeGroup &group)
{
    return ExportFormatting::suggestedFileName(request.displayName, request.dateTo, group.extensions.value(0),
                                               request.dateFrom);
}

QString ExportSaving::writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return describe("could not write the file", path + QStringLiteral(": ") + file.errorString());
    return {};
}

QString ExportSaving::describe(const char *step, const QString &reason)
{
    return QString::fromLatin1(step) + QStringLiteral(": ") + reason;
}
