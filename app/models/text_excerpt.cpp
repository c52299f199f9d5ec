#include "models/text_excerpt.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace {

constexpr QChar kEllipsis(0x2026);

// Where one text may be cut: at word boundaries first, else between grapheme clusters,
// else anywhere but inside a surrogate pair (when ICU has no rules, or one cluster is
// longer than the stretch).
class Cuts {
public:
    explicit Cuts(const QString &text)
        : text_(text), unicode_(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()))
    {
        iterators_[0].reset(make(&icu::BreakIterator::createWordInstance));
        iterators_[1].reset(make(&icu::BreakIterator::createCharacterInstance));
    }

    // The first cut at or after `from`, if one comes by `limit`.
    qsizetype atOrAfter(qsizetype from, qsizetype limit) const
    {
        for (const auto &iterator : iterators_) {
            if (!iterator)
                continue;
            const int32_t at = int32_t(from);
            const int32_t found = iterator->isBoundary(at) ? at : iterator->following(at);
            if (found != icu::BreakIterator::DONE && found <= limit)
                return found;
        }
        return outsidePair(from, +1);
    }

    // The last cut at or before `from`, if one comes after `floor`.
    qsizetype atOrBefore(qsizetype from, qsizetype floor) const
    {
        for (const auto &iterator : iterators_) {
            if (!iterator)
                continue;
            const int32_t at = int32_t(from);
            const int32_t found = iterator->isBoundary(at) ? at : iterator->preceding(at);
            if (found != icu::BreakIterator::DONE && found > floor)
                return found;
        }
        return outsidePair(from, -1);
    }

private:
    icu::BreakIterator *make(icu::BreakIterator *(*create)(const icu::Locale &, UErrorCode &))
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::BreakIterator *iterator = create(icu::Locale::getRoot(), status);
        if (U_FAILURE(status)) {
            delete iterator;
            return nullptr;
        }
        iterator->setText(unicode_);
        return iterator;
    }
    qsizetype outsidePair(qsizetype at, int step) const
    {
        const bool inside = at > 0 && at < text_.size() && text_.at(at).isLowSurrogate() &&
                            text_.at(at - 1).isHighSurrogate();
        return inside ? at + step : at;
    }

    const QString &text_;
    const icu::UnicodeString unicode_; // aliases text_; the iterators read it
    std::unique_ptr<icu::BreakIterator> iterators_[2];
};

} // namespace

QString TextExcerpt::around(const QString &text, qsizetype at, qsizetype hitLength, qsizetype maxLength,
                            qsizetype lead)
{
    if (text.size() <= maxLength)
        return text;
    at = std::clamp<qsizetype>(at, 0, text.size());
    const Cuts cuts(text);
    const qsizetype start = at <= lead ? 0 : cuts.atOrAfter(at - lead, at);
    const qsizetype wantedEnd = std::min(text.size(), start + maxLength);
    const qsizetype hitEnd = std::clamp<qsizetype>(at + hitLength, start, wantedEnd);
    const qsizetype end =
        wantedEnd == text.size() ? wantedEnd : std::max(start, cuts.atOrBefore(wantedEnd, std::max(start, hitEnd - 1)));

    QString excerpt = text.sliced(start, end - start).trimmed();
    if (start > 0)
        excerpt.prepend(kEllipsis);
    if (end < text.size())
        excerpt.append(kEllipsis);
    return excerpt;
}
