/*
 * Turns runs of message text into HTML and measures how wide it gets. html() joins the runs, finds
 * the addresses with links() and then writes pieces within which neither the mark nor the link
 * changes. naturalWidth() lays finished HTML out in a document of its own.
 */
#include "providers/bubble_text.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <cmath>

namespace {

// Sets the text colour as well, so a marked part of a link does not keep the link's colour.
constexpr auto kMarkStyle = "background-color:#ffe066;color:#000000;font-weight:600";

QString escaped(const QString &text)
{
    // Escaping comes first; the other way round, the break tags would be escaped and shown as
    // text.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
}

} // namespace

QList<std::pair<qsizetype, qsizetype>> BubbleText::links(const QString &text)
{
    static const QRegularExpression address(QStringLiteral(R"((?:https?://|www\.)[^\s<>"]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QString sentenceEnd = QStringLiteral(".,;:!?)]}'\"");
    QList<std::pair<qsizetype, qsizetype>> found;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        qsizetype length = match.capturedLength();
        while (length > 0 && sentenceEnd.contains(text.at(match.capturedStart() + length - 1)))
            --length;
        if (length > 4)
            found.append({match.capturedStart(), length});
    }
    return found;
}

QString BubbleText::linkTarget(const QString &address)
{
    return address.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ? QStringLiteral("https://") + address
                                                                          : address;
}

QString BubbleText::html(const QList<TextRun> &runs, const QString &linkColour)
{
    // Joined before the search for addresses, so one that a highlight splits across runs is still
    // found whole. The marks and link numbers below use the same positions as this text.
    QString text;
    QList<bool> marked;
    for (const TextRun &run : runs) {
        text += run.text;
        marked.append(QList<bool>(run.text.size(), run.highlighted));
    }
    QList<int> linkOf(text.size(), -1);
    const auto spans = links(text);
    for (int i = 0; i < spans.size(); ++i)
        std::fill_n(linkOf.begin() + spans.at(i).first, spans.at(i).second, i);

    // Pieces of constant mark and link; a link opens and closes around its pieces, so
    // the mark spans nest inside it.
    QString out;
    int openLink = -1;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start + 1;
        while (end < text.size() && marked.at(end) == marked.at(start) && linkOf.at(end) == linkOf.at(start))
            ++end;
        if (linkOf.at(start) != openLink) {
            if (openLink >= 0)
                out += QStringLiteral("</a>");
            openLink = linkOf.at(start);
            if (openLink >= 0) {
                // The target comes from the whole address; the current piece may be only part of
                // it.
                const auto [at, length] = spans.at(openLink);
                // Both values go into one arg() call, since chained calls could take a "%2" within
                // the address for a placeholder.
                out += QStringLiteral("<a href=\"%1\" style=\"color:%2\">")
                           .arg(linkTarget(text.mid(at, length)).toHtmlEscaped(), linkColour);
            }
        }
        const QString piece = escaped(text.mid(start, end - start));
        out += marked.at(start) ? QStringLiteral("<span style=\"%1\">%2</span>").arg(QLatin1String(kMarkStyle), piece)
                                : piece;
        start = end;
    }
    // A text ending in a link leaves the loop with it still open.
    if (openLink >= 0)
        out += QStringLiteral("</a>");
    // Rich text folds runs of spaces; the message keeps them.
    return QStringLiteral("<p style=\"white-space:pre-wrap;margin-top:0;margin-bottom:0\">") + out +
           QStringLiteral("</p>");
}

qreal BubbleText::naturalWidth(const QString &html, const QFont &font)
{
    QTextDocument document;
    // The default margin would be added to the measured width.
    document.setDocumentMargin(0);
    document.setUseDesignMetrics(true);
    document.setDefaultFont(font);
    document.setHtml(html);
    return std::ceil(document.idealWidth());
}
