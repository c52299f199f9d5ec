/*
 * Builds a participant's label from a name and an address, trimming both and escaping characters
 * that could fake or reorder a line. format sends each part through visible before comparing them,
 * so the equality test sees what the reader sees.
 */
#include "models/exhibit_identity.h"

#include <algorithm>

namespace {

bool mayFakeALine(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString ExhibitIdentity::format(const std::optional<QString> &name, const std::optional<QString> &address)
{
    // Trimming first drops outer line breaks instead of escaping them.
    const QString trimmedAddress = visible(address.value_or(QString()).trimmed());
    const QString trimmedName = visible(name.value_or(QString()).trimmed());
    if (trimmedAddress.isEmpty())
        return trimmedName;
    if (!trimmedName.isEmpty() && trimmedName != trimmedAddress)
        return trimmedName + QStringLiteral(" (") + trimmedAddress + QLatin1Char(')');
    return trimmedAddress;
}

QString ExhibitIdentity::visible(const QString &text)
{
    // Every character that needs it is a single UTF-16 unit.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return mayFakeALine(c.unicode()); }))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (mayFakeALine(c.unicode()))
            shown += QStringLiteral("\\u{") +
                     QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')) +
                     QLatin1Char('}');
        else
            shown += c;
    }
    return shown;
}
