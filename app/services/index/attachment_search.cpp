#include "services/index/attachment_search.h"

#include "models/search_query.h"

#include <QHash>

#include <algorithm>

namespace {

QString normalised(const QString &text)
{
    return AttachmentIndexService::normaliseForAttachments(text);
}

int occurrencesOf(const QString &needle, const QString &text)
{
    int count = 0;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.size()))
        ++count;
    return count;
}

// The part of a long line around the earliest needle, with ellipses where cut.
QString snippetOf(const QString &line, const QStringList &needles)
{
    if (line.size() <= AttachmentSearch::kSnippetLineLength)
        return line;
    const QString lowered = normalised(line);
    qsizetype position = -1;
    for (const QString &needle : needles) {
        const qsizetype at = lowered.indexOf(needle);
        if (at >= 0 && (position < 0 || at < position))
            position = at;
    }
    position = std::max<qsizetype>(position, 0);
    const qsizetype firstLength = needles.isEmpty() ? 0 : needles.first().size();
    const qsizetype start = std::clamp<qsizetype>(position - AttachmentSearch::kSnippetContext, 0, line.size());
    const qsizetype end =
        std::clamp<qsizetype>(position + firstLength + AttachmentSearch::kSnippetContext, 0, line.size());
    QString snippet = line.mid(start, end - start).trimmed();
    if (start > 0)
        snippet.prepend(QChar(0x2026));
    if (end < line.size())
        snippet.append(QChar(0x2026));
    return snippet;
}

bool containsAll(const QString &text, const QStringList &needles)
{
    return std::all_of(needles.cbegin(), needles.cend(), [&](const QString &n) { return text.contains(n); });
}

bool containsAny(const QString &text, const QStringList &needles)
{
    return std::any_of(needles.cbegin(), needles.cend(), [&](const QString &n) { return text.contains(n); });
}

// One file content: its copies, newest attachment row first, and its best line.
AttachmentFileMatch matchOf(const QList<AttachmentHit> &group, const QStringList &needles, const QString &needleText)
{
    const AttachmentHit &first = group.first();
    const QString text = normalised(first.text);
    const QStringList lines = first.text.split(QLatin1Char('\n'));

    AttachmentFileMatch match;
    for (const QString &needle : needles)
        match.occurrences += occurrencesOf(needle, text);

    qsizetype best = -1;
    for (qsizetype i = 0; i < lines.size() && best < 0; ++i) {
        if (containsAll(normalised(lines[i]), needles))
            best = i;
    }
    match.allInOneLine = best >= 0;
    for (qsizetype i = 0; i < lines.size() && best < 0; ++i) {
        if (containsAny(normalised(lines[i]), needles))
            best = i;
    }
    match.snippet = snippetOf(lines[std::max<qsizetype>(best, 0)].trimmed(), needles);

    match.score = first.score;
    for (const AttachmentHit &hit : group) {
        match.copies.append({hit.attachmentRowId, hit.messageRowId, hit.path});
        match.score = std::min(match.score, hit.score);
    }
    match.source = textSourceNamed(first.source);
    match.exactPhrase = !needleText.isEmpty() && text.contains(needleText);
    return match;
}

bool byRank(const AttachmentFileMatch &a, const AttachmentFileMatch &b)
{
    if (a.score != b.score)
        return a.score < b.score;
    if (a.exactPhrase != b.exactPhrase)
        return a.exactPhrase;
    if (a.allInOneLine != b.allInOneLine)
        return a.allInOneLine;
    if (a.occurrences != b.occurrences)
        return a.occurrences > b.occurrences;
    return a.copies.first().attachmentRowId > b.copies.first().attachmentRowId;
}

QList<AttachmentFileMatch> rank(const QList<AttachmentHit> &hits, const QStringList &needles)
{
    const QString needleText = needles.join(QLatin1Char(' '));
    QList<QList<AttachmentHit>> groups;
    QHash<QString, qsizetype> groupOf;
    for (const AttachmentHit &hit : hits) {
        const QString key = hit.contentHash.value_or(QStringLiteral("row:%1").arg(hit.attachmentRowId));
        const auto found = groupOf.constFind(key);
        if (found == groupOf.cend()) {
            groupOf.insert(key, groups.size());
            groups.append({hit});
        } else {
            groups[*found].append(hit);
        }
    }
    QList<AttachmentFileMatch> matches;
    for (QList<AttachmentHit> &group : groups) {
        std::stable_sort(group.begin(), group.end(),
                         [](const auto &a, const auto &b) { return a.attachmentRowId > b.attachmentRowId; });
        matches.append(matchOf(group, needles, needleText));
    }
    std::stable_sort(matches.begin(), matches.end(), byRank);
    return matches;
}

} // namespace

QFuture<AttachmentSearchReadiness> AttachmentSearch::readiness() const
{
    return index_.progress().then([](const IndexProgress &progress) {
        const int toRead = progress.toRead();
        return AttachmentSearchReadiness{progress.firstPassComplete || toRead == 0, toRead - progress.pending, toRead};
    });
}

QFuture<QList<AttachmentFileMatch>> AttachmentSearch::find(const SearchQuery &query) const
{
    if (query.isEmpty())
        return QtFuture::makeReadyFuture(QList<AttachmentFileMatch>());
    QStringList needles;
    for (const QString &needle : query.needles()) {
        const QString n = normalised(needle);
        if (!n.isEmpty())
            needles.append(n);
    }
    return index_.search(query).then([needles](const QList<AttachmentHit> &hits) { return rank(hits, needles); });
}
