/*
 * Splits a text into runs of plain text and single emoji clusters, so the PDF code can swap each
 * emoji for a picture. A cheap scan of UTF-16 units decides whether ICU is needed at all; if so, a
 * per-thread iterator cuts the text into grapheme clusters and each is tested by its code points.
 * Joined in order, the runs give back the input text.
 */
#include "services/export/pdf_emoji.h"

#include <QDebug>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Characters of the basic planes shown as emoji without a variation selector.
constexpr std::array<Range, 33> kIntrinsicRanges = {{
    {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
    {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
    {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
    {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E},
    {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
}};

// One such code point settles the whole cluster: U+2764 alone stays text, U+2764 U+FE0F is an
// emoji.
bool isEmojiForcing(char32_t c)
{
    return c == 0x200D || c == 0x20E3 || c == 0xFE0F || (c >= 0x1F1E6 && c <= 0x1F1FF) ||
           (c >= 0x1F3FB && c <= 0x1F3FF);
}

bool isIntrinsicEmoji(char32_t c)
{
    // The whole span counts, assigned or not, so the table is needed just for characters below it.
    if (c >= 0x1F000 && c <= 0x1FAFF)
        return true;
    return std::any_of(kIntrinsicRanges.begin(), kIntrinsicRanges.end(),
                       [c](const Range &r) { return c >= r.first && c <= r.last; });
}

// Creating a break iterator loads rule data; each thread keeps one. Null when ICU
// has no rules, and then texts stay whole.
icu::BreakIterator *clusterIterator()
{
    // Runs once per thread, so a failure is logged once there and the null is kept.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            qWarning().noquote() << "PdfEmoji: no grapheme cluster rules:" << u_errorName(status);
            return std::unique_ptr<icu::BreakIterator>();
        }
        return created;
    }();
    return iterator.get();
}

} // namespace

QString PdfRun::debugText() const
{
    if (kind == Kind::text)
        return QStringLiteral("TextRun(%1 chars)").arg(text.size());
    return QStringLiteral("EmojiRun(%1 codepoints)").arg(text.toUcs4().size());
}

QList<PdfRun> PdfEmoji::segment(const QString &text)
{
    if (text.isEmpty())
        return {};
    icu::BreakIterator *iterator = mayHoldEmoji(text) ? clusterIterator() : nullptr;
    // One run with the whole text, for lack of either candidates or rules.
    if (!iterator)
        return {PdfRun::textRun(text)};

    QList<PdfRun> runs;
    QString pending;
    // Aliases the QString's buffer without copying; text and unicode must both outlive the loop.
    // ICU's boundaries are UTF-16 offsets, so they index the QString directly.
    const icu::UnicodeString unicode(false, reinterpret_cast<const UChar *>(text.utf16()),
                                     int32_t(text.size()));
    icu::BreakIterator &clusters = *iterator;
    clusters.setText(unicode);
    int32_t start = clusters.first();
    for (int32_t end = clusters.next(); end != icu::BreakIterator::DONE; start = end, end = clusters.next()) {
        const QString cluster = text.mid(start, end - start);
        if (!isEmojiCluster(cluster)) {
            pending += cluster;
            continue;
        }
        // Text gathered so far goes out before the emoji to keep the order: "Hi 👍🏽!" gives "Hi ",
        // the thumb with its skin tone, then "!".
        if (!pending.isEmpty())
            runs.append(PdfRun::textRun(std::exchange(pending, {})));
        runs.append(PdfRun::emojiRun(cluster));
    }
    if (!pending.isEmpty())
        runs.append(PdfRun::textRun(pending));
    // The iterator aliases this text; leave it pointing at nothing.
    clusters.setText(icu::UnicodeString());
    return runs;
}

bool PdfEmoji::mayHoldEmoji(const QString &text)
{
    // Surrogates start at 0xD800, so characters beyond the basic plane pass too. A dash such as
    // U+2013 also passes, which costs just a segmentation.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x200D; });
}

bool PdfEmoji::isEmojiCluster(const QString &cluster)
{
    const QList<uint> codePoints = cluster.toUcs4();
    if (std::any_of(codePoints.begin(), codePoints.end(), [](uint c) { return isEmojiForcing(c); }))
        return true;
    return std::any_of(codePoints.begin(), codePoints.end(), [](uint c) { return isIntrinsicEmoji(c); });
}
