#pragma once

#include "models/handle.h"
#include "services/platform/messages_handoff.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

// The reply command of the open conversation: offered only when the conversation can
// be handed over and the desktop has an application for its address; its texts name
// that application. The handler of each scheme is looked up once. UI thread.
// In QML the singleton HandOff is the application state's holder.
class HandOff : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString appName READ appName NOTIFY changed)
    Q_PROPERTY(QString menuText READ menuText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
public:
    using Opener = std::function<void(const QString &url)>;

    explicit HandOff(QObject *parent);
    static HandOff *create(QQmlEngine *engine, QJSEngine *);

    // Forgets what was looked up.
    void setHandlerLookup(MessagesHandoff::HandlerLookup lookup);
    void setOpener(Opener opener) { m_open = std::move(opener); }

    // The open conversation's handle, or none when no one-to-one conversation is open.
    void follow(const std::optional<Handle> &conversation);

    // Asks the view that confirms first; it calls handOff when the user agrees.
    Q_INVOKABLE void requestConfirmation();
    // Opens the conversation's address with its application; nothing when unavailable.
    Q_INVOKABLE void handOff();

    bool available() const { return m_target && m_appName; }
    QString appName() const { return m_appName.value_or(QString()); }
    QString menuText() const;
    QString title() const;
    QString message() const;
    QString confirmText() const;

signals:
    void changed();
    void confirmationRequested();

private:
    void settle();

    MessagesHandoff::HandlerLookup m_lookup;
    Opener m_open;
    std::optional<Handle> m_target;
    std::optional<QString> m_appName;
    QHash<QString, std::optional<QString>> m_handlers; // by scheme, once answered
    QSet<QString> m_asking;
    quint64 m_lookups = 0; // answers of a replaced lookup are dropped
};
