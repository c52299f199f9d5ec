#pragma once

#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

// An action offered to the menu bar. Held by shared pointer so that a holder can
// tell whether the action being released is the one it holds.
using MenuAction = std::shared_ptr<const std::function<void()>>;

MenuAction makeMenuAction(std::function<void()> body);

class QQmlEngine;
class QJSEngine;

// The sidebar's "Attachments…" action, while a sidebar is shown. UI thread only.
// In QML the singleton AttachmentsMenuAction is the application state's holder;
// actions are QML functions there, and the same function releases what it registered.
class AttachmentsMenuAction : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasAction READ hasAction NOTIFY changed)
public:
    // No default: QML must make the singleton through create().
    explicit AttachmentsMenuAction(QObject *parent);
    static AttachmentsMenuAction *create(QQmlEngine *engine, QJSEngine *);

    MenuAction action() const { return m_action; }
    bool hasAction() const { return m_action != nullptr; }

    // ("register" is a C++ keyword.)
    void registerAction(const MenuAction &action);
    // Clears only when `action` is still the current one, so that a late release
    // does not remove an action registered meanwhile by someone else.
    void release(const MenuAction &action);
    Q_INVOKABLE void registerAction(const QJSValue &function);
    Q_INVOKABLE void release(const QJSValue &function);
    // Later calls change nothing and notify nobody.
    void dispose();

    Q_INVOKABLE void trigger() const;

signals:
    void changed();

private:
    MenuAction m_action;
    QJSValue m_function; // the QML function behind m_action, if it came from QML
    bool m_disposed = false;
};

// The open conversation's "Find Next" / "Find Previous" actions. UI thread only.
// In QML the singleton FindMenuAction is the application state's holder; set() takes
// QML functions (or null), and the same pair of functions again changes nothing.
class FindMenuAction : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
public:
    explicit FindMenuAction(QObject *parent); // no default, as above
    static FindMenuAction *create(QQmlEngine *engine, QJSEngine *);

    MenuAction next() const { return m_next; }
    MenuAction previous() const { return m_previous; }
    bool hasNext() const { return m_next != nullptr; }
    bool hasPrevious() const { return m_previous != nullptr; }

    // Either may be null. The same pair again notifies nobody.
    void set(const MenuAction &next, const MenuAction &previous);
    Q_INVOKABLE void set(const QJSValue &next, const QJSValue &previous);
    // Later calls change nothing and notify nobody.
    void dispose();

    Q_INVOKABLE void triggerNext() const;
    Q_INVOKABLE void triggerPrevious() const;

signals:
    void changed();

private:
    void replace(const MenuAction &next, const MenuAction &previous, const QJSValue &nextFunction,
                 const QJSValue &previousFunction);

    MenuAction m_next;
    MenuAction m_previous;
    QJSValue m_nextFunction; // the QML functions behind the actions, if they came from QML
    QJSValue m_previousFunction;
    bool m_disposed = false;
};
