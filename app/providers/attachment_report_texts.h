#pragma once

#include "attachment_index_status.h"
#include "failed_attachment_detail.h"
#include "models/attachment_summary.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One line of the attachments dialog's figures: a label and its count.
struct ReportFigure {
    QString label;
    QString value; // empty for the line of kinds
    bool bold = false;
    bool indented = false;
    bool gapBefore = false;

    friend bool operator==(const ReportFigure &, const ReportFigure &) = default;
};

// One file that could not be read, as the dialog lists it under its group.
struct ReportFailure {
    QString heading;     // the group's, on its first file only
    QString explanation; // likewise
    QString path;        // the newest copy's
    QString name;
    bool canReveal = false; // a file that is not here cannot be shown
    QStringList sentLines;
    QString folder;                    // empty at the root of the disk
    std::optional<MessagePlace> place; // the newest copy's message, if the library placed it

    friend bool operator==(const ReportFailure &, const ReportFailure &) = default;
};

// The words of the attachments dialog: what the index read, what it could not read and
// where those files were sent. Counts use "#,##0"; dates "yMMMd" and "jm".
namespace AttachmentReportTexts {

using NameOf = std::function<QString(const QString &conversationKey)>;

// The live line while the index reads; empty otherwise.
QString progressLine(const AttachmentIndexStatus &status);
QString lastRead(const std::optional<QDateTime> &lastIndexedAt);
QList<ReportFigure> figures(const AttachmentSummary &summary);
// "Couldn't be opened (2 files, sent 4 times)", or "Couldn't be opened (1)".
QString groupHeading(IndexState state, int files, int copies);
// One line per conversation the file was sent in, in the order first sent.
QStringList sentLines(const FailedAttachmentDetail &file, const NameOf &nameOf);
// The failed files grouped by state: unreadable, password-protected, missing.
QList<ReportFailure> failures(const QList<FailedAttachmentDetail> &files, const NameOf &nameOf);

} // namespace AttachmentReportTexts
