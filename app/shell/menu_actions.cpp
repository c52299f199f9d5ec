#include "shell/menu_actions.h"

namespace {
// Runs a copy so that an action may replace or release itself while it runs.
void run(MenuAction action)
{
    if (action && *action)
        (*action)();
}
} // namespace

MenuAction makeMenuAction(std::function<void()> body)
{
    return std::make_shared<const std::function<void()>>(std::move(body));
}

AttachmentsMenuAction::AttachmentsMenuAction(QObject *parent) : QObject(parent) {}

void AttachmentsMenuAction::registerAction(const MenuAction &action)
{
    if (m_disposed)
        return;
    m_action = action;
    emit changed();
}

void AttachmentsMenuAction::release(const MenuAction &action)
{
    if (m_disposed || !action || m_action != action)
        return;
    m_action.reset();
    emit changed();
}

void AttachmentsMenuAction::dispose()
{
    m_disposed = true;
}

void AttachmentsMenuAction::trigger() const
{
    run(m_action);
}

FindMenuAction::FindMenuAction(QObject *parent) : QObject(parent) {}

void FindMenuAction::set(const MenuAction &next, const MenuAction &previous)
{
    if (m_disposed || (next == m_next && previous == m_previous))
        return;
    m_next = next;
    m_previous = previous;
    emit changed();
}

void FindMenuAction::dispose()
{
    m_disposed = true;
}

void FindMenuAction::triggerNext() const
{
    run(m_next);
}

void FindMenuAction::triggerPrevious() const
{
    run(m_previous);
}
