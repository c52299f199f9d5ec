#pragma once

#include "shell/ui_keys.h"

#include <QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

// The interface keys for QML, as the singleton UiKeys: every fixed key by its C++ name
// (UiKeys.searchField) and the keys built from a value (UiKeys.messageBubble(rowId)).
// Read-only: an assignment from QML keeps the key.
class UiKeysObject : public QQmlPropertyMap {
    Q_OBJECT
    QML_NAMED_ELEMENT(UiKeys)
    QML_SINGLETON
public:
    explicit UiKeysObject(QObject *parent = nullptr);

    Q_INVOKABLE QString conversationTile(const QString &conversationKey) const;
    Q_INVOKABLE QString searchResultTile(qint64 firstMatchRowId) const;
    Q_INVOKABLE QString searchPersonTile(const QString &conversationKey) const;
    Q_INVOKABLE QString searchPersonSuggestion(const QString &filterIdentity) const;
    Q_INVOKABLE QString searchPersonPicker(const QString &conversationKey) const;
    Q_INVOKABLE QString searchFilterToken(const QString &filterIdentity) const;
    Q_INVOKABLE QString searchFilterRemove(const QString &filterIdentity) const;
    Q_INVOKABLE QString messageBubble(qint64 rowid) const;
    Q_INVOKABLE QString bubbleReaction(const QString &symbol) const;
    Q_INVOKABLE QString bubbleAttachment(int index) const;
    Q_INVOKABLE QString dateRangePreset(const QString &presetName) const;
    Q_INVOKABLE QString dateRangeDay(const QDate &day) const;
    Q_INVOKABLE QString menuRecentExport(const QString &path) const;
    Q_INVOKABLE QString backupChoice(int index) const;

protected:
    QVariant updateValue(const QString &key, const QVariant &input) override;
};
