/*
 * Holds the page's CSS as tables of rules and turns them into text. Each of the two sheets is put
 * together on its first request and the same string is handed out afterwards. The class names here
 * are those the HTML writer puts on its elements, so a rename has to be made on both sides.
 */
#include "services/export/html_style_sheet.h"

#include <QStringList>

namespace {

// Declarations are written without a semicolon, which is added when the rule is turned into text.
// The last field may be left out of a table entry and then means one declaration per line.
struct Rule {
    const char *selector;
    QStringList declarations;
    bool oneLine = false;
};

QString written(const Rule &rule)
{
    QString text = QLatin1String(rule.selector);
    // The short form gives ".text { font-size: 15px; }" on a single line. The long form indents
    // each declaration by two spaces and puts the closing brace on a line of its own.
    if (rule.oneLine) {
        text += QStringLiteral(" { ");
        for (const QString &declaration : rule.declarations)
            text += declaration + QStringLiteral("; ");
        return text + QStringLiteral("}\n");
    }
    text += QStringLiteral(" {\n");
    for (const QString &declaration : rule.declarations)
        text += QStringLiteral("  ") + declaration + QStringLiteral(";\n");
    return text + QStringLiteral("}\n");
}

// The array's length is deduced from the table, so a rule can be added without keeping a count
// anywhere.
template <size_t N> QString sheetOf(const Rule (&rules)[N])
{
    QString text;
    for (const Rule &rule : rules)
        text += written(rule);
    return text;
}

} // namespace

QString htmlExportStyleSheet()
{
    // Initialised once even when several workers ask at the same time, as the language guarantees
    // for local statics.
    static const QString sheet = [] {
        // The order matters where selectors weigh the same: ".bubble.unsent" has two classes like
        // ".bubble.sent" and must come later for its grey colours to win over the blue ones.
        const Rule rules[] = {
            {"*", {"margin: 0", "padding: 0", "box-sizing: border-box"}, true},
            {"body",
             {"font-family: -apple-system, BlinkMacSystemFont, \"Segoe UI\", Roboto, Helvetica, Arial, "
              "sans-serif",
              "background: #f5f5f5", "color: #222"}},
            {".container", {"max-width: 720px", "margin: 0 auto", "padding: 24px 16px"}},
            {"h1", {"font-size: 22px", "font-weight: 600", "margin-bottom: 4px"}},
            {".date-range", {"font-size: 13px", "color: #888", "margin-bottom: 20px"}},
            {".day-header",
             {"text-align: center", "font-size: 13px", "color: #888", "margin: 20px 0 10px",
              "font-weight: 500"}},
            {".message-row", {"display: flex", "margin-bottom: 6px"}},
            {".message-row.sent", {"justify-content: flex-end"}, true},
            {".message-row.received", {"justify-content: flex-start"}, true},
            {".bubble",
             {"max-width: 75%", "padding: 8px 14px", "border-radius: 18px", "word-wrap: break-word",
              "line-height: 1.4"}},
            {".bubble.sent", {"background: #007aff", "color: #fff", "border-bottom-right-radius: 4px"}},
            {".bubble.received", {"background: #e5e5ea", "color: #000", "border-bottom-left-radius: 4px"}},
            {".sender", {"font-size: 11px", "font-weight: 600", "margin-bottom: 2px", "opacity: 0.75"}},
            {".text", {"font-size: 15px"}, true},
            {".image", {"margin: 6px 0"}, true},
            {".image img", {"max-width: 100%", "max-height: 300px", "border-radius: 10px"}, true},
            {".attachment", {"font-size: 13px", "margin-top: 4px", "opacity: 0.8"}},
            {".bubble.unsent",
             {"background: #f2f2f2", "color: #888", "font-style: italic", "border: 1px solid #ddd"}},
            {".edited", {"font-size: 11px", "margin-top: 3px", "opacity: 0.7", "font-style: italic"}},
            {".edit-history",
             {"font-size: 11px", "margin-top: 3px", "padding: 4px 6px", "border-left: 2px solid currentColor",
              "opacity: 0.7"}},
            {".attachment-text",
             {"font-size: 11px", "margin-top: 4px", "padding: 4px 6px", "border-left: 2px solid currentColor",
              "white-space: pre-wrap", "opacity: 0.75"}},
            {".time", {"font-size: 10px", "margin-top: 4px", "opacity: 0.55"}},
        };
        return sheetOf(rules);
    }();
    return sheet;
}

QString htmlExtrasStyleSheet()
{
    static const QString sheet = [] {
        // ".notice .time" only adds to the main sheet's ".time" rule, whose small size and opacity
        // still apply, and puts the time on the same line as the notice.
        const Rule rules[] = {
            {".notice",
             {"text-align: center", "font-size: 12px", "color: #777", "margin: 8px 0", "padding: 0 24px"}},
            {".notice .time", {"display: inline", "margin-left: 4px"}, true},
            {".reply",
             {"font-size: 12px", "margin-bottom: 4px", "padding: 2px 6px",
              "border-left: 2px solid currentColor", "opacity: 0.7"}},
            {".note", {"font-size: 11px", "margin-top: 3px", "opacity: 0.75"}, true},
        };
        return sheetOf(rules);
    }();
    return sheet;
}
