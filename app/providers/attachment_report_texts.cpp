#include "attachment_report_texts.h"

#include "models/locale_dates.h"

#include <array>
#include <utility>

namespace {

QString count(qint64 value)
{
    return LocaleDates::formatCount(value);
}

QString dateText(const QDateTime &date)
{
    return LocaleDates::formatSkeleton(date, QStringLiteral("yMMMd")) + QLatin1Char(' ') +
           LocaleDates::formatSkeleton(date, QStringLiteral("jm"));
}

struct FailureGroup {
    IndexState state;
    const char *title;
    const char *explanation;
};

constexpr std::array<FailureGroup, 3> kGroups{{
    {IndexState::unreadable, "Couldn't be opened", "The file is damaged, or was not fully downloaded."},
    {IndexState::passwordProtected, "Password-protected", "These PDFs need a password to open."},
    {IndexState::missing, "Not on this computer",
     "Messages lists them, but the file is not here \u2014 usually because Messages in iCloud keeps the "
     "original online, or it was deleted."},
}};

QString kindsLine(const std::map<AttachmentKind, int> &byKind)
{
    static const std::array<std::pair<AttachmentKind, const char *>, 4> labels{{
        {AttachmentKind::photo, "Photos"},
        {AttachmentKind::pdf, "PDFs"},
        {AttachmentKind::word, "Word"},
        {AttachmentKind::excel, "Excel"},
    }};
    QStringList parts;
    for (const auto &[kind, label] : labels) {
        const auto found = byKind.find(kind);
        if (found != byKind.end() && found->second > 0)
            parts.append(QString::fromUtf8(label) + QLatin1Char(' ') + count(found->second));
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString timesText(qsizetype copies)
{
    return copies == 2 ? QStringLiteral("twice") : count(copies) + QStringLiteral(" times");
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList &items)
{
    if (items.size() < 2)
        return items.value(0);
    return items.first(items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

} // namespace

namespace AttachmentReportTexts {

QString progressLine(const AttachmentIndexStatus &status)
{
    switch (status.line) {
    case AttachmentIndexLine::firstRead:
        return AttachmentIndexTexts::readingNotice(status.done, status.toRead);
    case AttachmentIndexLine::reading:
        return QStringLiteral("Reading ") + count(status.remaining) + QStringLiteral(" attachments");
    default:
        return {};
    }
}

QString lastRead(const std::optional<QDateTime> &lastIndexedAt)
{
    return lastIndexedAt ? QStringLiteral("Last read: ") + dateText(*lastIndexedAt)
                         : QStringLiteral("Not read yet");
}

QList<ReportFigure> figures(const AttachmentSummary &summary)
{
    QList<ReportFigure> lines{
        {QStringLiteral("Read"), count(summary.indexed), true, false, false},
        {QStringLiteral("With text found"), count(summary.withText), false, true, false},
        {QStringLiteral("No text in them"), count(summary.readWithoutText()), false, true, false},
    };
    const QString kinds = kindsLine(summary.byKind);
    if (!kinds.isEmpty())
        lines.append({kinds, QString(), false, true, false});
    lines.append({
        {QStringLiteral("Not read"), count(summary.notRead()), true, false, true},
        {QStringLiteral("Couldn't be opened"), count(summary.unreadable), false, true, false},
        {QStringLiteral("Password-protected"), count(summary.passwordProtected), false, true, false},
        {QStringLiteral("Not on this computer"), count(summary.missing), false, true, false},
        {QStringLiteral("Not searchable (videos, voice messages, other formats)"), count(summary.unsupported),
         false, false, true},
    });
    return lines;
}

QString groupHeading(IndexState state, int files, int copies)
{
    QString title;
    for (const FailureGroup &group : kGroups) {
        if (group.state == state)
            title = QString::fromUtf8(group.title);
    }
    if (files == copies)
        return title + QStringLiteral(" (") + count(files) + QLatin1Char(')');
    return title + QStringLiteral(" (") + count(files) +
           (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files")) + QStringLiteral(", sent ") +
           count(copies) + QStringLiteral(" times)");
}

QStringList sentLines(const FailedAttachmentDetail &file, const NameOf &nameOf)
{
    // Names in the order first met, oldest copy first, each with its copies' dates.
    QList<std::pair<QString, QList<std::optional<QDateTime>>>> sent;
    for (auto copy = file.copies.crbegin(); copy != file.copies.crend(); ++copy) {
        if (!copy->place)
            continue;
        const QString name = nameOf(copy->place->conversationId);
        auto entry = std::find_if(sent.begin(), sent.end(), [&](const auto &e) { return e.first == name; });
        if (entry == sent.end())
            entry = sent.insert(sent.end(), {name, {}});
        entry->second.append(copy->place->date);
    }
    QStringList lines;
    for (const auto &[name, dates] : sent) {
        QStringList written;
        for (const std::optional<QDateTime> &date : dates) {
            if (date)
                written.append(dateText(*date));
        }
        if (dates.size() == 1)
            lines.append(written.isEmpty() ? name : name + QStringLiteral(" \u00b7 ") + written.first());
        else if (written.isEmpty())
            lines.append(name + QStringLiteral(" \u00b7 sent ") + timesText(dates.size()));
        else
            lines.append(name + QStringLiteral(" \u00b7 sent ") + timesText(dates.size()) +
                         QStringLiteral(": ") + listed(written));
    }
    return lines;
}

QList<ReportFailure> failures(const QList<FailedAttachmentDetail> &files, const NameOf &nameOf)
{
    QList<ReportFailure> rows;
    for (const FailureGroup &group : kGroups) {
        QList<const FailedAttachmentDetail *> inGroup;
        int copies = 0;
        for (const FailedAttachmentDetail &file : files) {
            if (file.state == group.state) {
                inGroup.append(&file);
                copies += int(file.copies.size());
            }
        }
        for (const FailedAttachmentDetail *file : inGroup) {
            const QString path = file->path();
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            ReportFailure row;
            if (file == inGroup.first()) {
                row.heading = groupHeading(group.state, int(inGroup.size()), copies);
                row.explanation = QString::fromUtf8(group.explanation);
            }
            row.path = path;
            row.name = path.mid(slash + 1);
            row.canReveal = group.state != IndexState::missing;
            row.sentLines = sentLines(*file, nameOf);
            row.folder = slash > 0 ? path.left(slash) : QString();
            row.place = file->copies.isEmpty() ? std::nullopt : file->copies.first().place;
            rows.append(row);
        }
    }
    return rows;
}

} // namespace AttachmentReportTexts
