#include "shell/ui_keys.h"

QString UiKeys::conversationTile(const QString &conversationKey)
{
    return QStringLiteral("conversation-tile:") + conversationKey;
}

QString UiKeys::searchResultTile(qint64 firstMatchRowId)
{
    return QStringLiteral("search-result-tile:") + QString::number(firstMatchRowId);
}

QString UiKeys::searchPersonTile(const QString &conversationKey)
{
    return QStringLiteral("search-person-tile:") + conversationKey;
}

QString UiKeys::searchPersonSuggestion(const QString &filterIdentity)
{
    return QStringLiteral("search-person-suggestion:") + filterIdentity;
}

QString UiKeys::searchPersonPicker(const QString &conversationKey)
{
    return QStringLiteral("search-person-picker:") + conversationKey;
}

QString UiKeys::searchFilterToken(const QString &filterIdentity)
{
    return QStringLiteral("search-filter-token:") + filterIdentity;
}

QString UiKeys::searchFilterRemove(const QString &filterIdentity)
{
    return QStringLiteral("search-filter-remove:") + filterIdentity;
}

QString UiKeys::messageBubble(qint64 rowid)
{
    return QStringLiteral("message-bubble:") + QString::number(rowid);
}

QString UiKeys::dateRangePreset(const QString &presetName)
{
    return QStringLiteral("date-range-preset:") + presetName;
}

QString UiKeys::dateRangeDay(const QDate &day)
{
    return QStringLiteral("date-range-day:%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}
