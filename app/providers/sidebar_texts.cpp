/*
 * Builds the sidebar's display strings from values passed in, keeping no state. Highlighting and
 * snippets share one matcher, highlightRuns(), which cuts a text into plain and marked runs that
 * add up to the text again; highlightedHtml() turns the runs into markup, and snippet() uses the
 * first marked one to decide where to cut. The dates are formatted through locale skeletons, so
 * only the choice of fields is made here.
 */
#include "sidebar_texts.h"

#include "models/locale_dates.h"
#include "models/search_query.h"
#include "models/text_excerpt.h"

#include <QStringList>

namespace {

constexpr qint64 kSecondsPerDay = 24 * 60 * 60;

// Lower case one code unit at a time, so positions stay those of the text.
QString lowerInPlace(const QString &text)
{
    // QString::toLower() would not do: it can turn one code unit into two, as for U+0130, and
    // every later position would be off.
    QString lower = text;
    for (QChar &c : lower)
        c = c.toLower();
    return lower;
}

// Where the query's first match stands in the text: (start, length), else (0, 0).
std::pair<qsizetype, qsizetype> firstMatch(const QString &text, const QString &query)
{
    qsizetype at = 0;
    // With a limit of 1 there is at most one marked run, and the lengths before it add up to its
    // position: "see you" with the needle "you" gives "see " and "you", so (4, 3).
    for (const TextRun &run : SidebarTexts::highlightRuns(text, query, 1)) {
        if (run.highlighted)
            return {at, run.text.size()};
        at += run.text.size();
    }
    return {0, 0};
}

} // namespace

namespace SidebarTexts {

QList<TextRun> highlightRuns(const QString &text, const QString &query, qsizetype markLimit)
{
    QStringList needles = SearchQuery::parse(query).needles();
    // An empty needle would match everywhere with length 0, using up marks without moving forward.
    needles.removeAll(QString());
    if (needles.isEmpty())
        return text.isEmpty() ? QList<TextRun>{} : QList<TextRun>{{text, false}};
    // The lookup below compares exactly against this lowered copy, so it relies on needles in
    // lower case; the runs themselves are cut from the original text.
    const QString lower = lowerInPlace(text);
    // Each needle's next occurrence, searched again only once the text has passed it,
    // so a rare needle beside a frequent one does not rescan the text at every match.
    QList<qsizetype> next(needles.size(), -2);
    QList<TextRun> runs;
    qsizetype from = 0;
    for (qsizetype marks = 0; from < text.size() && marks < markLimit; ++marks) {
        qsizetype at = -1;
        qsizetype length = 0;
        for (qsizetype i = 0; i < needles.size(); ++i) {
            // -2 stands for not searched yet and, being below from, sets off the first search. -1
            // stands for no further occurrence and is final, because from only grows.
            if (next[i] != -1 && next[i] < from)
                next[i] = lower.indexOf(needles.at(i), from);
            // The strict comparison keeps the earlier needle on a tie. In "banana" with "an" and
            // "na", "an" wins at 1, "na" at 2 is passed over, and "an" wins again at 3, giving
            // "b", "an", "an", "a".
            if (next[i] >= 0 && (at < 0 || next[i] < at)) {
                at = next[i];
                length = needles.at(i).size();
            }
        }
        if (at < 0)
            break;
        if (at > from)
            runs.append({text.sliced(from, at - from), false});
        runs.append({text.sliced(at, length), true});
        from = at + length;
    }
    // Takes whatever follows the last match, including matches beyond the limit.
    if (from < text.size())
        runs.append({text.sliced(from), false});
    return runs;
}

QString highlightedHtml(const QString &text, const QString &query, const QString &background,
                        const QString &foreground)
{
    QString html;
    for (const TextRun &run : highlightRuns(text, query)) {
        // Escaped run by run after matching, so a query such as "amp" cannot match inside an
        // entity. Line breaks are replaced afterwards, or the tag itself would be escaped.
        QString escaped = run.text.toHtmlEscaped();
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        // The three values go in through one arg() call, which replaces them in a single pass, so
        // a "%1" in the message stays as written.
        if (run.highlighted)
            html += QStringLiteral("<span style=\"background-color:%1; color:%2; font-weight:600\">%3</span>")
                        .arg(background, foreground, escaped);
        else
            html += escaped;
    }
    return html;
}

QString listDate(const QDateTime &when, const QDate &today)
{
    const qint64 days = when.toLocalTime().date().daysTo(today);
    // A date in the future counts as today.
    if (days <= 0)
        return LocaleDates::formatSkeleton(when, QStringLiteral("jm"));
    // Stops at 6 days, since 7 days back has the same weekday name as today.
    if (days <= 6)
        return LocaleDates::formatSkeleton(when, QStringLiteral("E"));
    // Stops at 364 days, so that the same day of last year comes with its year.
    if (days <= 364)
        return LocaleDates::formatSkeleton(when, QStringLiteral("MMMd"));
    return LocaleDates::formatSkeleton(when, QStringLiteral("yMMMd"));
}

QString resultDate(const QDateTime &when, const QDateTime &now)
{
    // Measures elapsed time, not calendar days as listDate() does: a message from 23:00 read at
    // 08:00 the next morning shows the time alone.
    const qint64 seconds = when.secsTo(now);
    if (seconds < kSecondsPerDay)
        return LocaleDates::formatSkeleton(when, QStringLiteral("jm"));
    if (seconds < 7 * kSecondsPerDay)
        return LocaleDates::formatSkeleton(when, QStringLiteral("E")) + QLatin1Char(' ') +
               LocaleDates::formatSkeleton(when, QStringLiteral("jm"));
    return LocaleDates::formatSkeleton(when, QStringLiteral("yMMMd"));
}

QString countLine(int hits, int inAttachments)
{
    if (hits < 2)
        return {};
    QString line = QString::number(hits) + QStringLiteral(" matches");
    if (inAttachments >= 1)
        line += QStringLiteral(" (%1 in attachments)").arg(inAttachments);
    return line;
}

QString snippetLabel(std::optional<AttachmentTextSource> source)
{
    // A missing source is treated as image OCR and gets the general label.
    switch (source.value_or(AttachmentTextSource::imageOcr)) {
    case AttachmentTextSource::pdfTextLayer:
        return QStringLiteral("In PDF:");
    case AttachmentTextSource::docx:
        return QStringLiteral("In Word:");
    case AttachmentTextSource::xlsx:
        return QStringLiteral("In Excel:");
    case AttachmentTextSource::imageOcr:
    case AttachmentTextSource::pdfOcr:
    case AttachmentTextSource::pdfMixed:
        break;
    }
    return QStringLiteral("OCR:");
}

QString snippet(const SearchResult &hit, const QString &query)
{
    QString text = hit.text.value_or(QString());
    // Taken out before the match is located, so that its position fits the text being cut. A
    // message of nothing but attachment placeholders becomes empty here and falls back to the
    // attachment info.
    text.remove(QChar(0xFFFC));
    text = text.trimmed();
    if (!text.isEmpty()) {
        // Without a match this is (0, 0), the start of the text.
        const auto [at, length] = firstMatch(text, query);
        return TextExcerpt::around(text, at, length, kSnippetLength, kSnippetLead);
    }
    const QString info = hit.attachmentInfo.value_or(QString());
    return info.isEmpty() ? QString() : QLatin1Char('[') + info + QLatin1Char(']');
}

QString sectionTitle(const QString &title, int count, const QString &suffix)
{
    // The suffix follows the count directly, so it has to bring its own leading space.
    return title + QStringLiteral(" \u00b7 ") + QString::number(count) + suffix;
}

QString noResults(bool hasAttachments, const QString &filterText)
{
    const QString quoted = QLatin1Char('"') + filterText + QLatin1Char('"');
    if (hasAttachments && !filterText.isEmpty())
        return QStringLiteral("No people or messages with attachments match ") + quoted;
    if (hasAttachments)
        return QStringLiteral("No messages with attachments");
    return QStringLiteral("No people or messages match ") + quoted;
}

QString emptyReason(const QList<SearchFilter> &filters)
{
    if (filters.isEmpty())
        return QStringLiteral("No conversations found");
    QStringList lines{QStringLiteral("No conversations match")};
    for (const SearchFilter &filter : filters)
        lines.append(filter.caption() + QStringLiteral(": ") + filter.value());
    return lines.join(QLatin1Char('\n'));
}

} // namespace SidebarTexts
