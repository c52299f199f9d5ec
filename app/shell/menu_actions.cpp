#include "shell/menu_actions.h"

#include "shell/app_state.h"

#include <QDebug>
#include <QQmlEngine>

namespace {
// Runs a copy so that an action may replace or release itself while it runs.
void run(MenuAction action)
{
    if (action && *action)
        (*action)();
}

// The action for a QML function: the held one when it wraps that same function, so
// that identity survives the trip through QML; absent for anything not callable.
MenuAction scriptAction(const QJSValue &function, const MenuAction &held, const QJSValue &heldFunction)
{
    if (!function.isCallable())
        return nullptr;
    if (held && function.strictlyEquals(heldFunction))
        return held;
    return makeMenuAction([function]() mutable {
        const QJSValue result = function.call();
        if (result.isError())
            qWarning().noquote() << "MenuAction: the action failed:" << result.toString();
    });
}

// The holder of the application state served to this engine, kept in C++ hands; a
// fresh one owned by the engine when no state is served (a bare engine in a test).
template <typename Holder>
Holder *servedHolder(QQmlEngine *engine, Holder *(AppState::*holder)())
{
    if (AppState *state = AppState::servedTo(engine)) {
        Holder *held = (state->*holder)();
        QJSEngine::setObjectOwnership(held, QJSEngine::CppOwnership);
        return held;
    }
    return new Holder(nullptr);
}
} // namespace

MenuAction makeMenuAction(std::function<void()> body)
{
    return std::make_shared<const std::function<void()>>(std::move(body));
}

AttachmentsMenuAction::AttachmentsMenuAction(QObject *parent) : QObject(parent) {}

AttachmentsMenuAction *AttachmentsMenuAction::create(QQmlEngine *engine, QJSEngine *)
{
    return servedHolder(engine, &AppState::attachmentsMenu);
}

void AttachmentsMenuAction::registerAction(const MenuAction &action)
{
    if (m_disposed)
        return;
    m_action = action;
    m_function = QJSValue();
    emit changed();
}

void AttachmentsMenuAction::release(const MenuAction &action)
{
    if (m_disposed || !action || m_action != action)
        return;
    m_action.reset();
    m_function = QJSValue();
    emit changed();
}

void AttachmentsMenuAction::registerAction(const QJSValue &function)
{
    const MenuAction action = scriptAction(function, m_action, m_function);
    if (m_disposed || !action)
        return;
    registerAction(action);
    m_function = function;
}

void AttachmentsMenuAction::release(const QJSValue &function)
{
    if (m_action && function.isCallable() && function.strictlyEquals(m_function))
        release(m_action);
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

FindMenuAction *FindMenuAction::create(QQmlEngine *engine, QJSEngine *)
{
    return servedHolder(engine, &AppState::findMenu);
}

void FindMenuAction::set(const MenuAction &next, const MenuAction &previous)
{
    replace(next, previous, {}, {});
}

void FindMenuAction::set(const QJSValue &next, const QJSValue &previous)
{
    replace(scriptAction(next, m_next, m_nextFunction), scriptAction(previous, m_previous, m_previousFunction),
            next, previous);
}

void FindMenuAction::replace(const MenuAction &next, const MenuAction &previous, const QJSValue &nextFunction,
                             const QJSValue &previousFunction)
{
    if (m_disposed || (next == m_next && previous == m_previous))
        return;
    m_next = next;
    m_previous = previous;
    m_nextFunction = next ? nextFunction : QJSValue();
    m_previousFunction = previous ? previousFunction : QJSValue();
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
