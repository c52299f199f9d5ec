#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// How menus write a shortcut: the platform's own text for the key sequence
// ("Ctrl+G" here), as the singleton ShortcutText.
class ShortcutText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // A sequence as QML's Action.shortcut holds it: its text form or a standard key.
    Q_INVOKABLE static QString of(const QVariant &shortcut);
};
