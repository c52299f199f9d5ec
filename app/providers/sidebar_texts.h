#pragma once

#include "models/attachment_text_source.h"
#include "models/search_filter.h"
#include "models/search_result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One stretch of a snippet, highlighted when it is one of the query's words.
struct TextRun {
    QString text;
    bool highlighted = false;

    friend bool operator==(const TextRun &, const TextRun &) = default;
};

// The sidebar's words: dates, counts, labels, snippets, empty texts and highlights.
// Pure functions; "now" and "today" are passed in so that tests fix them.
namespace SidebarTexts {

// Marks past this many stay plain: each costs rich-text layout on the UI thread.
inline constexpr qsizetype kMarkLimit = 100;
// A search hit's snippet: at most this many code units of the message (plus "…"),
// starting a little before the first match.
inline constexpr qsizetype kSnippetLength = 300;
inline constexpr qsizetype kSnippetLead = 60;

// The query's needles in the text, earliest first (at one position the first needle
// wins), found without regard to case; plain text between them. The first markLimit
// matches are marked; the text after them is one plain run.
QList<TextRun> highlightRuns(const QString &text, const QString &query, qsizetype markLimit = kMarkLimit);
// The runs as rich text: highlights semi-bold in the given colours (names such as "#ffeb3b").
QString highlightedHtml(const QString &text, const QString &query, const QString &background,
                        const QString &foreground);

// A conversation row's last date: time today, weekday this week, month and day this
// year, with the year beyond, counted in whole calendar days.
QString listDate(const QDateTime &when, const QDate &today);
// A search hit's date: time within a day, weekday and time within a week, else the date.
QString resultDate(const QDateTime &when, const QDateTime &now);

// "3 matches (1 in attachments)"; empty for a single hit.
QString countLine(int hits, int inAttachments);
// "In PDF:", "In Word:", "In Excel:", else "OCR:".
QString snippetLabel(std::optional<AttachmentTextSource> source);
// The hit's text without object replacement characters, cut to kSnippetLength around
// the query's first match; else "[" + its attachment info + "]".
QString snippet(const SearchResult &hit, const QString &query);
// Title, " · ", count, suffix.
QString sectionTitle(const QString &title, int count, const QString &suffix = {});

// What the results say when nothing at all was found.
QString noResults(bool hasAttachments, const QString &filterText);
// Why the conversation list is empty: "No conversations found", or "No conversations
// match" with one line per filter.
QString emptyReason(const QList<SearchFilter> &filters);

} // namespace SidebarTexts
