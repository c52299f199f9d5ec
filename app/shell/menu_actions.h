#pragma once

#include <QObject>

#include <functional>
#include <memory>

// An action offered to the menu bar. Held by shared pointer so that a holder can
// tell whether the action being released is the one it holds.
using MenuAction = std::shared_ptr<const std::function<void()>>;

MenuAction makeMenuAction(std::function<void()> body);

// The sidebar's "Attachments…" action, while a sidebar is shown. UI thread only.
class AttachmentsMenuAction : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasAction READ hasAction NOTIFY changed)
public:
    explicit AttachmentsMenuAction(QObject *parent = nullptr);

    MenuAction action() const { return m_action; }
    bool hasAction() const { return m_action != nullptr; }

    // ("register" is a C++ keyword.)
    void registerAction(const MenuAction &action);
    // Clears only when `action` is still the current one, so that a late release
    // does not remove an action registered meanwhile by someone else.
    void release(const MenuAction &action);
    // Later calls change nothing and notify nobody.
    void dispose();

    Q_INVOKABLE void trigger() const;

signals:
    void changed();

private:
    MenuAction m_action;
    bool m_disposed = false;
};

// The open conversation's "Find Next" / "Find Previous" actions. UI thread only.
class FindMenuAction : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
public:
    explicit FindMenuAction(QObject *parent = nullptr);

    MenuAction next() const { return m_next; }
    MenuAction previous() const { return m_previous; }
    bool hasNext() const { return m_next != nullptr; }
    bool hasPrevious() const { return m_previous != nullptr; }

    // Either may be null. The same pair again notifies nobody.
    void set(const MenuAction &next, const MenuAction &previous);
    // Later calls change nothing and notify nobody.
    void dispose();

    Q_INVOKABLE void triggerNext() const;
    Q_INVOKABLE void triggerPrevious() const;

signals:
    void changed();

private:
    MenuAction m_next;
    MenuAction m_previous;
    bool m_disposed = false;
};
