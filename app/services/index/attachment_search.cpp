/*
 * Turns the index's content hits into ranked file matches with a snippet each. A query is reduced
 * to normalised needles, the index supplies the candidate contents, and each is then examined
 * again here for the details that ranking needs. Text and needles go through the same normalising
 * before they are compared, or matches would be missed. Searching and readiness both answer
 * through futures chained to those of the index service.
 */
#include "services/index/attachment_search.h"

#include "models/search_query.h"

#include <algorithm>

namespace {

QString normalised(const QString &text)
{
    return AttachmentIndexService::normaliseForAttachments(text);
}

// Counts without overlap: "aa" occurs once in "aaa". The needle must not be empty, since the
// search position would then never advance; needlesOf() sees to that.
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
    // When no needle is in the line, the snippet is cut from its beginning.
    position = std::max<qsizetype>(position, 0);
    const qsizetype firstLength = needles.isEmpty() ? 0 : needles.first().size();
    // Were the context 40, a needle of 4 characters at 100 would give the span 60 to 144. Clamping
    // keeps both ends inside the line, and an ellipsis is added only on a side where something was
    // cut.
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

// True for an empty list of needles, in which case matchOf() settles on the first line.
bool containsAll(const QString &text, const QStringList &needles)
{
    return std::all_of(needles.cbegin(), needles.cend(), [&](const QString &n) { return text.contains(n); });
}

bool containsAny(const QString &text, const QStringList &needles)
{
    return std::any_of(needles.cbegin(), needles.cend(), [&](const QString &n) { return text.contains(n); });
}

} // namespace

AttachmentFileMatch AttachmentSearch::matchOf(const AttachmentContentHit &content, const QStringList &needles)
{
    const QString text = normalised(content.text);
    const QStringList lines = content.text.split(QLatin1Char('\n'));

    AttachmentFileMatch match;
    for (const QString &needle : needles)
        match.occurrences += occurrencesOf(needle, text);

    qsizetype best = -1;
    // The first line with all needles wins. The second loop, for a line with at least one, runs
    // only if this one found none.
    for (qsizetype i = 0; i < lines.size() && best < 0; ++i) {
        if (containsAll(normalised(lines[i]), needles))
            best = i;
    }
    // Must be set between the two loops, because the second one also sets best.
    match.allInOneLine = best >= 0;
    for (qsizetype i = 0; i < lines.size() && best < 0; ++i) {
        if (containsAny(normalised(lines[i]), needles))
            best = i;
    }
    // If no line holds a needle, the first is shown. Splitting yields at least one line even for
    // empty text, so index 0 exists.
    match.snippet = snippetOf(lines[std::max<qsizetype>(best, 0)].trimmed(), needles);
    match.copies = content.copies;
    match.score = content.score;
    match.source = textSourceNamed(content.source);
    const QString needleText = needles.join(QLatin1Char(' '));
    // The empty case is ruled out first, because every text contains the empty string.
    match.exactPhrase = !needleText.isEmpty() && text.contains(needleText);
    return match;
}

// A lower score ranks higher. Ties go to the exact phrase, then to all needles in one line, then
// to more occurrences, and last to the higher row id, which settles the order of otherwise equal
// files. Each match needs at least one copy.
bool AttachmentSearch::rankedBefore(const AttachmentFileMatch &a, const AttachmentFileMatch &b)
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

QStringList AttachmentSearch::needlesOf(const SearchQuery &query)
{
    QStringList needles;
    for (const QString &needle : query.needles()) {
        // A needle can normalise to nothing; it is dropped here because it would match everywhere.
        const QString n = normalised(needle);
        if (!n.isEmpty())
            needles.append(n);
    }
    return needles;
}

QFuture<AttachmentSearchReadiness> AttachmentSearch::readiness() const
{
    return index_.progress().then([](const IndexProgress &progress) {
        const int toRead = progress.toRead();
        // With 100 files to read and 30 pending, this reports 70 done of 100. Having nothing to
        // read also counts as ready, even before the first pass is marked.
        return AttachmentSearchReadiness{progress.firstPassComplete || toRead == 0, toRead - progress.pending, toRead};
    });
}

QFuture<QList<AttachmentFileMatch>> AttachmentSearch::find(const SearchQuery &query) const
{
    if (query.isEmpty())
        return QtFuture::makeReadyFuture(QList<AttachmentFileMatch>());
    // The needles are worked out now and moved into the continuation, which may run after the
    // caller's query is gone.
    return index_.search(query).then([needles = needlesOf(query)](const QList<AttachmentContentHit> &contents) {
        QList<AttachmentFileMatch> matches;
        matches.reserve(contents.size());
        for (const AttachmentContentHit &content : contents)
            matches.append(matchOf(content, needles));
        std::sort(matches.begin(), matches.end(), rankedBefore);
        return matches;
    });
}
