/*
 * Builds keys from a prefix and a value, and recognises finished keys again. The prefix list is
 * expanded once for the constants and once for the tests in isInterfaceKey, so builders and
 * recogniser share the same texts.
 */
#include "shell/ui_keys.h"

namespace {
// Pastes Prefix onto the entry's name: messageBubble gives messageBubblePrefix, the constant its
// builder uses.
#define LARKVAULT_DEFINE_KEY_PREFIX(name, prefix) constexpr QLatin1StringView name##Prefix{prefix};
LARKVAULT_VALUE_UI_KEY_PREFIXES(LARKVAULT_DEFINE_KEY_PREFIX)
#undef LARKVAULT_DEFINE_KEY_PREFIX
} // namespace

QString UiKeys::conversationTile(const QString &conversationKey)
{
    return QString(conversationTilePrefix) + conversationKey;
}

QString UiKeys::searchResultTile(qint64 firstMatchRowId)
{
    return QString(searchResultTilePrefix) + QString::number(firstMatchRowId);
}

QString UiKeys::searchPersonTile(const QString &conversationKey)
{
    return QString(searchPersonTilePrefix) + conversationKey;
}

QString UiKeys::searchPersonSuggestion(const QString &filterIdentity)
{
    return QString(searchPersonSuggestionPrefix) + filterIdentity;
}

QString UiKeys::searchPersonPicker(const QString &conversationKey)
{
    return QString(searchPersonPickerPrefix) + conversationKey;
}

QString UiKeys::searchFilterToken(const QString &filterIdentity)
{
    return QString(searchFilterTokenPrefix) + filterIdentity;
}

QString UiKeys::searchFilterRemove(const QString &filterIdentity)
{
    return QString(searchFilterRemovePrefix) + filterIdentity;
}

QString UiKeys::messageBubble(qint64 rowid)
{
    // QString::number writes plain base-10 digits whatever the locale, so the key is the same on
    // each machine.
    return QString(messageBubblePrefix) + QString::number(rowid);
}

QString UiKeys::bubbleReaction(const QString &symbol)
{
    return QString(bubbleReactionPrefix) + symbol;
}

QString UiKeys::bubbleAttachment(int index)
{
    return QString(bubbleAttachmentPrefix) + QString::number(index);
}

QString UiKeys::dateRangePreset(const QString &presetName)
{
    return QString(dateRangePresetPrefix) + presetName;
}

QString UiKeys::menuRecentExport(const QString &path)
{
    return QString(menuRecentExportPrefix) + path;
}

QString UiKeys::backupChoice(int index)
{
    return QString(backupChoicePrefix) + QString::number(index);
}

// Compares with the fixed keys first, case-sensitively, then with the prefixes. A prefix needs at
// least one character after it: "message-bubble:" is refused, while "message-bubble:x" passes
// because the value's form isn't checked.
bool UiKeys::isInterfaceKey(const QString &objectName)
{
#define LARKVAULT_MATCH_FIXED_KEY(name, key) \
    if (objectName == QLatin1StringView(key)) \
        return true;
    LARKVAULT_FIXED_UI_KEYS(LARKVAULT_MATCH_FIXED_KEY)
#undef LARKVAULT_MATCH_FIXED_KEY
#define LARKVAULT_MATCH_KEY_PREFIX(name, prefix) \
    if (objectName.size() > name##Prefix.size() && objectName.startsWith(name##Prefix)) \
        return true;
    LARKVAULT_VALUE_UI_KEY_PREFIXES(LARKVAULT_MATCH_KEY_PREFIX)
#undef LARKVAULT_MATCH_KEY_PREFIX
    return false;
}

QString UiKeys::dateRangeDay(const QDate &day)
{
    // Month and day are zero-padded to two digits, the year isn't padded. An invalid QDate reports
    // 0 for each part and gives "date-range-day:0-00-00".
    return QString(dateRangeDayPrefix) + QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}
