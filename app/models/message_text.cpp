/*
 * Strips plug-in placeholders from message texts with one shared regular expression; the optional
 * overload passes present texts to the plain one.
 */
#include "models/message_text.h"

#include <QRegularExpression>

namespace {
const QRegularExpression &placeholder()
{
    // Compiled once; matching a const, compiled expression is safe across threads.
    static const QRegularExpression pattern = [] {
        // Unicode properties let \s match a no-break space too. Of two spaces after a placeholder,
        // one stays.
        QRegularExpression expression(QStringLiteral(R"(\$\(kIMTranscriptPlugin\w*\)\s?)"),
                                      QRegularExpression::UseUnicodePropertiesOption);
        expression.optimize();
        return expression;
    }();
    return pattern;
}
} // namespace

QString MessageText::clean(const QString &text)
{
    QString cleaned = text;
    return cleaned.remove(placeholder());
}

std::optional<QString> MessageText::clean(const std::optional<QString> &text)
{
    // A text of placeholders alone comes back empty, not absent.
    if (!text)
        return std::nullopt;
    return clean(*text);
}
