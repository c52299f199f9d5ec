#pragma once

#include "services/export/export_location.h"
#include "services/export/export_request.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>

// The order of the text writers: build the document on a worker, ask where to save
// it on the UI thread, write it on a worker. Failures of any step come back as the
// result; nothing is written when the user cancels or the place is refused.
class ExportSaving {
public:
    using Builder = std::function<QByteArray()>;

    // The error type of a document that could not be written to its file.
    static inline const QString kWriteFailure = QStringLiteral("FileWriteError");

    // Offers the conversation's suggested file name with the group's extension.
    static QFuture<ExportResult> buildThenSave(Builder build, const FileTypeGroup &group,
                                               const ExportRequest &request,
                                               const SaveLocationChooser &choose);
    static QString suggestedName(const ExportRequest &request, const FileTypeGroup &group);

    // Replaces the file only once every byte is written; the error text, or empty.
    static QString writeFile(const QString &path, const QByteArray &bytes);

    // What a failed step reports: the step, a colon, the reason.
    static QString describe(const char *step, const QString &reason);
};
