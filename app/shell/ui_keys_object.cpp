/*
 * Fills a property map with the fixed keys when constructed, then closes it to new properties.
 * Keys built from a value aren't stored: each invokable method forwards to the UiKeys function of
 * the same name, so C++ and QML get identical text.
 */
#include "shell/ui_keys_object.h"

// Passing this hands the derived type to QQmlPropertyMap, which it needs to expose the invokable
// methods to QML.
UiKeysObject::UiKeysObject(QObject *parent) : QQmlPropertyMap(this, parent)
{
// The property is named after the C++ identifier: searchField holds "search-field". Insertion has
// to come before freeze(), which bars adding properties.
#define LARKVAULT_INSERT_UI_KEY(name, key) insert(QStringLiteral(#name), QStringLiteral(key));
    LARKVAULT_FIXED_UI_KEYS(LARKVAULT_INSERT_UI_KEY)
#undef LARKVAULT_INSERT_UI_KEY
    freeze();
}

// Qt calls this for a write from QML and stores the result, so returning the present value
// discards the new one.
QVariant UiKeysObject::updateValue(const QString &key, const QVariant &)
{
    return value(key);
}

QString UiKeysObject::conversationTile(const QString &conversationKey) const
{
    return UiKeys::conversationTile(conversationKey);
}

QString UiKeysObject::searchResultTile(qint64 firstMatchRowId) const
{
    return UiKeys::searchResultTile(firstMatchRowId);
}

QString UiKeysObject::searchPersonTile(const QString &conversationKey) const
{
    return UiKeys::searchPersonTile(conversationKey);
}

QString UiKeysObject::searchPersonSuggestion(const QString &filterIdentity) const
{
    return UiKeys::searchPersonSuggestion(filterIdentity);
}

QString UiKeysObject::searchPersonPicker(const QString &conversationKey) const
{
    return UiKeys::searchPersonPicker(conversationKey);
}

QString UiKeysObject::searchFilterToken(const QString &filterIdentity) const
{
    return UiKeys::searchFilterToken(filterIdentity);
}

QString UiKeysObject::searchFilterRemove(const QString &filterIdentity) const
{
    return UiKeys::searchFilterRemove(filterIdentity);
}

// QML numbers are doubles, so row ids arrive exact only up to 2^53.
QString UiKeysObject::messageBubble(qint64 rowid) const
{
    return UiKeys::messageBubble(rowid);
}

QString UiKeysObject::bubbleReaction(const QString &symbol) const
{
    return UiKeys::bubbleReaction(symbol);
}

QString UiKeysObject::bubbleAttachment(int index) const
{
    return UiKeys::bubbleAttachment(index);
}

QString UiKeysObject::dateRangePreset(const QString &presetName) const
{
    return UiKeys::dateRangePreset(presetName);
}

QString UiKeysObject::dateRangeDay(const QDate &day) const
{
    return UiKeys::dateRangeDay(day);
}

QString UiKeysObject::menuRecentExport(const QString &path) const
{
    return UiKeys::menuRecentExport(path);
}

QString UiKeysObject::backupChoice(int index) const
{
    return UiKeys::backupChoice(index);
}
