#include "shell/open_conversation_request.h"

#include "shell/app_state.h"

#include <QTimer>

#include <cstdio>

namespace {

const QString kOpenConversation = QStringLiteral("--open-conversation");
const QString kAtMessage = QStringLiteral("--at-message");

// The value after an option; absent when the option is missing, empty when its value is.
std::optional<QString> valueOf(const QStringList &arguments, const QString &option)
{
    const qsizetype at = arguments.indexOf(option);
    if (at < 0)
        return std::nullopt;
    return at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

} // namespace

bool OpenConversationRequest::takesValue(const QString &argument)
{
    return argument == kOpenConversation || argument == kAtMessage;
}

std::optional<OpenConversationRequest> OpenConversationRequest::parse(const QStringList &arguments,
                                                                     QString *problem)
{
    const std::optional<QString> key = valueOf(arguments, kOpenConversation);
    const std::optional<QString> rowId = valueOf(arguments, kAtMessage);
    if (!key) {
        if (rowId)
            *problem = QStringLiteral("--at-message needs --open-conversation");
        return std::nullopt;
    }
    if (key->isEmpty() || key->startsWith(QLatin1String("--"))) {
        *problem = QStringLiteral("--open-conversation needs a conversation key");
        return std::nullopt;
    }
    OpenConversationRequest request{*key, std::nullopt};
    if (rowId) {
        bool ok = false;
        const qint64 value = rowId->toLongLong(&ok);
        if (!ok || value <= 0) {
            *problem = QStringLiteral("--at-message needs a message row id");
            return std::nullopt;
        }
        request.messageRowId = value;
    }
    return request;
}

void OpenConversationRequest::bringTo(AppState *state, std::function<void()> reached) const
{
    ConversationListProvider *list = state->conversations();
    const auto open = [state, list, request = *this, reached] {
        const QList<Conversation> listed = list->conversations();
        const auto found = std::find_if(listed.cbegin(), listed.cend(), [&](const Conversation &conversation) {
            return conversation.handle.id == request.key;
        });
        if (found == listed.cend()) {
            std::fprintf(stderr, "Larkvault: no conversation %s\n", qPrintable(request.key));
            reached();
            return;
        }
        list->selectConversation(*found);
        MessageListProvider *messages = state->messages();
        const QVariant chatId = found->chatRowId ? QVariant(*found->chatRowId) : QVariant();
        QFuture<void> shown;
        if (request.messageRowId) {
            SearchProvider *search = state->search();
            const QVariant query = search->query().isEmpty() ? QVariant() : QVariant(search->query());
            shown = messages->openAt(found->handle.id, *request.messageRowId, chatId, found->handle.isGroup,
                                     found->participants, query);
            search->markResultOpened(*request.messageRowId);
        } else {
            shown = messages->loadMessages(found->handle.id, chatId, found->handle.isGroup, found->participants);
        }
        // The list places the message on its centre line once the event loop turns after the
        // page arrives; the frame that counts comes after that.
        shown.then(state, [state, reached] { QTimer::singleShot(0, state, reached); });
    };
    if (!list->isLoading() && !list->conversations().isEmpty()) {
        open();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(list, &ConversationListProvider::changed, state, [list, connection, open] {
        if (list->isLoading())
            return;
        QObject::disconnect(*connection);
        open();
    });
}
