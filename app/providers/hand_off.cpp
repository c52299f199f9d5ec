#include "providers/hand_off.h"

#include "providers/settled.h"
#include "services/platform/desktop_tools.h"
#include "shell/app_state.h"

#include <QQmlEngine>

HandOff::HandOff(QObject *parent)
    : QObject(parent), m_lookup(&MessagesHandoff::desktopHandler),
      m_open([](const QString &url) { DesktopTools::open(url); })
{
}

HandOff *HandOff::create(QQmlEngine *engine, QJSEngine *)
{
    if (AppState *state = AppState::servedTo(engine)) {
        QJSEngine::setObjectOwnership(state->handOff(), QJSEngine::CppOwnership);
        return state->handOff();
    }
    return new HandOff(nullptr);
}

void HandOff::setHandlerLookup(MessagesHandoff::HandlerLookup lookup)
{
    m_lookup = std::move(lookup);
    m_handlers.clear();
    m_asking.clear();
    ++m_lookups;
    settle();
}

void HandOff::follow(const std::optional<Handle> &conversation)
{
    const std::optional<Handle> target = conversation ? MessagesHandoff::replyTargetFor(*conversation) : std::nullopt;
    if (target == m_target && (!target || target->service == m_target->service))
        return;
    m_target = target;
    settle();
}

void HandOff::settle()
{
    std::optional<QString> name;
    if (m_target) {
        const QString scheme = MessagesHandoff::schemeFor(m_target->service);
        if (!m_handlers.contains(scheme) && !m_asking.contains(scheme)) {
            m_asking.insert(scheme);
            continueOn(m_lookup(scheme), this,
                       [this, scheme, lookups = m_lookups](const QFuture<std::optional<QString>> &found) {
                           if (lookups != m_lookups)
                               return;
                           m_asking.remove(scheme);
                           m_handlers.insert(scheme, found.resultCount() > 0 ? found.result() : std::nullopt);
                           settle();
                       });
        }
        name = m_handlers.value(scheme);
    }
    m_appName = name;
    emit changed();
}

void HandOff::requestConfirmation()
{
    if (available())
        emit confirmationRequested();
}

void HandOff::handOff()
{
    if (available())
        m_open(MessagesHandoff::urlFor(m_target->id, m_target->service));
}

QString HandOff::menuText() const
{
    return QStringLiteral("Reply in %1\u2026").arg(appName());
}

QString HandOff::title() const
{
    return QStringLiteral("Reply in %1").arg(appName());
}

QString HandOff::message() const
{
    return QStringLiteral("This leaves Larkvault and opens the conversation in %1. It opens the thread, not this "
                          "message \u2014 %1 cannot be pointed at a single message. Nothing is sent, and nothing is "
                          "written to your message library.")
        .arg(appName());
}

QString HandOff::confirmText() const
{
    return QStringLiteral("Open %1").arg(appName());
}
