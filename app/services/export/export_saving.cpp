/*
 * Asks where to save a document and then builds it straight into the file on a pool thread. The
 * bytes go to a QSaveFile, so the chosen path keeps its old content until commit() succeeds.
 * Failed writes stop the building and, like the other failures caught here, come back as a failed
 * result with a text to show. The helpers pass the file's error state along, and writeFailure()
 * turns it into that text.
 */
#include "services/export/export_saving.h"

#include "services/diagnostics/diagnostics_log.h"
#include "services/export/export_formatting.h"

#include <QCoreApplication>
#include <QtConcurrent>

#include <exception>

namespace {

// Thrown by the file's sink to stop building once a write has failed.
struct WriteFailed {};

// Runs on a pool thread and owns the file from open to commit. Returning early without a commit is
// enough to discard the partial document, because QSaveFile drops its temporary file when
// destroyed.
ExportResult writeStreamed(const QString &path, const ExportSaving::Writer &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return ExportResult::failed(ExportSaving::writeFailure(file), ExportSaving::kWriteFailure);
    // Throwing is what stops the writer at the first failed write. WriteFailed does not derive
    // from std::exception, so a handler for that type cannot mistake it for an error in building
    // the document.
    DocumentOutput output([&file](QByteArrayView utf8) {
        if (!ExportSaving::writeAll(file, utf8))
            throw WriteFailed{};
    });
    try {
        write(output);
        output.finish();
    } catch (const WriteFailed &) {
        return ExportResult::failed(ExportSaving::abandon(file), ExportSaving::kWriteFailure);
    } catch (const std::exception &error) {
        return ExportResult::failed(
            ExportSaving::describe("could not build the document", QString::fromLocal8Bit(error.what())),
            LoggedError::from(error).typeName);
    }
    if (const std::optional<QString> failure = ExportSaving::commit(file))
        return ExportResult::failed(*failure, ExportSaving::kWriteFailure);
    return ExportResult::saved(path);
}

} // namespace

// The location is chosen first, and only a chosen one starts any writing; refused and cancelled
// return a ready result without touching a file.
QFuture<ExportResult> ExportSaving::chooseThenWrite(Writer write, const FileTypeGroup &group,
                                                    const ExportRequest &request,
                                                    const SaveLocationChooser &choose)
{
    return choose(group, suggestedName(request, group))
        .then(qApp,
              [write = std::move(write)](const SaveLocation &location) {
                  switch (location.kind) {
                  case SaveLocation::Kind::chosen:
                      // QtConcurrent::run() copies the path and the writer, so the task does not
                      // depend on location, which is gone once this continuation returns.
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
    // value(0) gives an empty extension when the group lists none, where at(0) would be out of
    // range. The end date is passed before the start date.
    return ExportFormatting::suggestedFileName(request.displayName, request.dateTo, group.extensions.value(0),
                                               request.dateFrom);
}

QString ExportSaving::writeFailure(const QFileDevice &file)
{
    // Only these carry the system's own words, and never a path.
    if ((file.error() == QFileDevice::WriteError || file.error() == QFileDevice::ResourceError) &&
        !file.errorString().isEmpty())
        return describe("could not write the file", file.errorString());
    const char *kind = "the file system refused it";
    // WriteError and ResourceError get this far only when the system gave no text of its own;
    // other errors use these fixed words even if errorString() is set.
    switch (file.error()) {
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

bool ExportSaving::writeAll(QFileDevice &file, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        // write() may take only part of the bytes: if 4 of 10 are accepted, the next round offers
        // the remaining 6. Zero counts as failure too, since retrying without progress could loop
        // forever.
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

std::optional<QString> ExportSaving::commit(QSaveFile &file)
{
    // QSaveFile::commit() does not notice that its last buffered write failed (a full
    // disk): it would put a cut-off document in place.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return abandon(file);
    // commit() has closed the file by now, so there is nothing left to flush or cancel and the
    // reason is read directly, without abandon().
    if (!file.commit())
        return writeFailure(file);
    return std::nullopt;
}

QString ExportSaving::abandon(QSaveFile &file)
{
    // A buffer written out only in part gives no reason, so what is left is tried once
    // more to meet the system's own.
    file.flush();
    // The text is taken after the flush, which may bring the system's reason, and before the file
    // is given up.
    const QString failure = writeFailure(file);
    // After this a commit() can no longer put the file in place, so the document already at the
    // path stays.
    file.cancelWriting();
    return failure;
}

QString ExportSaving::describe(const char *step, const QString &reason)
{
    return QString::fromLatin1(step) + QStringLiteral(": ") + reason;
}
