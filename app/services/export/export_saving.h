#pragma once

#include "services/export/document_output.h"
#include "services/export/export_location.h"
#include "services/export/export_request.h"

#include <QFileDevice>
#include <QFuture>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <optional>

// The order of the streamed writers: ask where to save on the UI thread, then build
// the document on a worker straight into that file. Nothing is written when the user
// cancels or the place is refused; a document that cannot be built or written in
// full leaves no file and comes back as a failure.
class ExportSaving {
public:
    // Writes the whole document; may throw.
    using Writer = std::function<void(DocumentOutput &)>;

    // The error type of a document that could not be written to its file.
    static inline const QString kWriteFailure = QStringLiteral("FileWriteError");

    // Offers the conversation's suggested file name with the group's extension.
    static QFuture<ExportResult> chooseThenWrite(Writer write, const FileTypeGroup &group,
                                                 const ExportRequest &request,
                                                 const SaveLocationChooser &choose);
    static QString suggestedName(const ExportRequest &request, const FileTypeGroup &group);

    // "could not write the file: " and the system's reason ("No space left on device"),
    // else the kind of error. Never the path: failure texts reach the diagnostics log,
    // and file names hold contacts' names.
    static QString writeFailure(const QFileDevice &file);

    // Writes all of bytes; false when a write failed, with the reason in the file's
    // error. A write the disk filled during is cut short without a reason: the rest is
    // written again, which then fails with the system's own.
    static bool writeAll(QFileDevice &file, QByteArrayView bytes);

    // Writes out what the file still holds and puts it in place; the failure text when
    // any of it could not be written, and then no file is left.
    static std::optional<QString> commit(QSaveFile &file);
    // Gives up a file that could not be written in full: the failure text, and no file
    // is left.
    static QString abandon(QSaveFile &file);

    // What a failed step reports: the step, a colon, the reason.
    static QString describe(const char *step, const QString &reason);
};
