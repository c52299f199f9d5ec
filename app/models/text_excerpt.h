#pragma once

#include <QString>

// A short stretch of a long text around a position, for showing a search hit without
// laying out the whole message.
namespace TextExcerpt {

// The text itself when it has at most maxLength code units. Otherwise the stretch that
// starts up to `lead` code units before `at` (the hit of `hitLength` units) and holds at
// most maxLength units, cut at word boundaries where there is one near the cut, else
// between grapheme clusters (never inside a surrogate pair), trimmed of white space at
// the cuts, with "…" on each side that was cut.
QString around(const QString &text, qsizetype at, qsizetype hitLength, qsizetype maxLength, qsizetype lead);

} // namespace TextExcerpt
