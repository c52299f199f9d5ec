#include "models/exhibit_identity.h"

QString ExhibitIdentity::format(const std::optional<QString> &name, const std::optional<QString> &address)
{
    const QString trimmedAddress = address.value_or(QString()).trimmed();
    const QString trimmedName = name.value_or(QString()).trimmed();
    if (trimmedAddress.isEmpty())
        return trimmedName;
    if (!trimmedName.isEmpty() && trimmedName != trimmedAddress)
        return trimmedName + QStringLiteral(" (") + trimmedAddress + QLatin1Char(')');
    return trimmedAddress;
}
