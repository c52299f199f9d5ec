#pragma once

#include "services/export/document_output.h"
#include "services/export/export_location.h"
#include "services/export/export_request.h"

#include <QFileDevice>
#include <QFuture>
#include <QString>

#include <functional>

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

    // "could not write the file: " and the kind of error. Never the path: failure texts
    // reach the diagnostics log, and file names hold contacts' names.
    static QString writeFailure(QFileDevice::FileError error);

    // What a failed step reports: the step, a colon, the reason.
    static QString describe(const char *step, const QString &reason);
};
