#include "shell/show_request.h"

#include "shell/app_state.h"
#include "shell/ui_keys.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickView>

#include <cstdio>
#include <memory>

namespace {

// Runs action once, the first time check holds after a change of sender (or at once).
template <typename Sender, typename Signal>
void once(Sender *sender, Signal signal, std::function<bool()> check, std::function<void()> action)
{
    if (check()) {
        action();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(sender, signal, sender, [connection, check, action] {
        if (!check())
            return;
        QObject::disconnect(*connection);
        action();
    });
}

QObject *keyed(QQuickView *view, QLatin1StringView key)
{
    return view->rootObject() ? view->rootObject()->findChild<QObject *>(QString(key)) : nullptr;
}

void openNewestConversation(AppState *state, const std::function<void()> &reached)
{
    ConversationListProvider *list = state->conversations();
    once(
        list, &ConversationListProvider::changed, [list] { return !list->isLoading(); },
        [state, list, reached] {
            if (list->conversations().isEmpty()) {
                reached();
                return;
            }
            const Conversation newest = list->conversations().first();
            list->selectConversation(newest);
            state->messages()
                ->loadMessages(newest.handle.id, newest.chatRowId ? QVariant(*newest.chatRowId) : QVariant(),
                               newest.handle.isGroup, newest.participants)
                .then(state, [reached] { reached(); });
        });
}

void search(AppState *state, QQuickView *view, const ShowRequest &request, const std::function<void()> &reached)
{
    SearchProvider *search = state->search();
    if (!request.fromHandle.isEmpty())
        search->addFilter(
            search->personFilter(request.fromHandle, state->conversations()->displayName(request.fromHandle)));
    // Typed into the field when there is one, so the view's own path runs.
    if (QObject *field = keyed(view, UiKeys::searchField))
        field->setProperty("text", request.query);
    else
        search->search(request.query);
    const QString query = request.query;
    once(
        search, &SearchProvider::changed,
        [search, query] { return search->query() == query && !search->isSearching(); }, reached);
}

// With the attachments read first, so that their texts are found too.
void searchIndexed(AppState *state, QQuickView *view, const ShowRequest &request,
                   const std::function<void()> &reached)
{
    state->attachmentIndex()->runNow().then(state, [state, view, request, reached] {
        search(state, view, request, reached);
    });
}

// Exports the newest conversation into HOME/Documents (HOME, not the account's home the
// save dialog would open in, so a screenshot run writes only into its own folder);
// reached once the export has come far enough to be seen.
void exportNewest(AppState *state, const QString &format, const std::function<void()> &reached)
{
    openNewestConversation(state, [state, format, reached] {
        ExportSaveDialog *dialog = state->saveDialog();
        once(
            dialog, &ExportSaveDialog::requested, [dialog] { return dialog->isOpen(); },
            [dialog] {
                const QString documents = QDir::homePath() + QStringLiteral("/Documents");
                QDir().mkpath(documents);
                dialog->accept(documents + QLatin1Char('/') + dialog->suggestedName());
            });
        ExportProvider *exports = state->exports();
        exports->startExport(format, state->conversations()->displayName(state->messages()->handleIdText()));
        if (format == QLatin1String("pdf"))
            once(
                exports, &ExportProvider::changed,
                [exports] { return !exports->isExporting() || exports->exportProgress().value_or(0) >= 0.3; },
                reached);
        else
            once(
                exports->outcome(), &ExportOutcome::changed,
                [exports] { return !exports->outcome()->kind().isEmpty(); }, reached);
    });
}

// Over the newest conversation, once the panel has drawn the file's picture (or said
// that it has none).
void preview(AppState *state, QQuickView *view, const QString &path, const std::function<void()> &reached)
{
    openNewestConversation(state, [state, view, path, reached] {
        AttachmentActions *actions = state->attachmentActions();
        actions->preview(path);
        once(
            view, &QQuickWindow::frameSwapped,
            [view, actions] {
                if (actions->previewPath().isEmpty() || actions->previewLoading())
                    return !actions->previewLoading();
                if (actions->previewSource().isEmpty())
                    return true;
                const QObject *picture = keyed(view, UiKeys::previewImage);
                const int status = picture ? picture->property("status").toInt() : 0;
                return status == 1 /* Ready */ || status == 3 /* Error */;
            },
            reached);
    });
}

// A backup given at start-up that asks its password: a wrong one is given, and the state
// is reached once the dialog says so.
void wrongBackupPassword(AppState *state, const std::function<void()> &reached)
{
    BackupOpening *opening = state->backupOpening();
    once(
        opening, &BackupOpening::changed, [opening] { return !opening->passwordFor().isEmpty(); },
        [opening, reached] {
            opening->submitPassword(QStringLiteral("not the password"));
            once(
                opening, &BackupOpening::changed,
                [opening] { return !opening->busy() && !opening->problem().isEmpty(); }, reached);
        });
}

} // namespace

std::optional<ShowRequest> ShowRequest::parse(const QString &text)
{
    static const QList<QPair<QString, Kind>> plain = {{"", Kind::Home},
                                                      {"conversation", Kind::Conversation},
                                                      {"date-popover", Kind::DatePopover},
                                                      {"problem-report", Kind::ProblemReport},
                                                      {"about", Kind::About},
                                                      {"export-progress", Kind::ExportProgress},
                                                      {"export-result", Kind::ExportResult},
                                                      {"backup-wrong-password", Kind::BackupWrongPassword}};
    for (const auto &[name, kind] : plain) {
        if (text == name)
            return ShowRequest{kind, {}, {}};
    }
    const QLatin1StringView previewPrefix("preview:");
    if (text.startsWith(previewPrefix) && text.size() > previewPrefix.size())
        return ShowRequest{Kind::Preview, text.mid(previewPrefix.size()), {}};
    const QLatin1StringView searchPrefix("search:");
    if (!text.startsWith(searchPrefix))
        return std::nullopt;
    ShowRequest request{Kind::Search, text.mid(searchPrefix.size()), {}};
    const QLatin1StringView fromPrefix("from:");
    if (request.query.startsWith(fromPrefix)) {
        const QString rest = request.query.mid(fromPrefix.size());
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        request.fromHandle = rest.left(space);
        request.query = space < 0 ? QString() : rest.mid(space + 1);
    }
    if (request.query.trimmed().isEmpty())
        return std::nullopt;
    return request;
}

void ShowRequest::bringTo(AppState *state, QQuickView *view, std::function<void()> reached) const
{
    switch (kind) {
    case Kind::Home:
        reached();
        return;
    case Kind::Conversation:
        openNewestConversation(state, reached);
        return;
    case Kind::Search:
        searchIndexed(state, view, *this, reached);
        return;
    case Kind::DatePopover:
        if (QObject *popover = keyed(view, UiKeys::dateRangePopover))
            QMetaObject::invokeMethod(popover, "open");
        else
            std::fprintf(stderr, "Larkvault: no date range popover to show\n");
        reached();
        return;
    case Kind::ProblemReport:
        QMetaObject::invokeMethod(view->rootObject(), "showProblemReport");
        reached();
        return;
    case Kind::About:
        QMetaObject::invokeMethod(view->rootObject(), "showAbout");
        reached();
        return;
    case Kind::ExportProgress:
        exportNewest(state, QStringLiteral("pdf"), reached);
        return;
    case Kind::ExportResult:
        exportNewest(state, QStringLiteral("txt"), reached);
        return;
    case Kind::Preview:
        preview(state, view, query, reached);
        return;
    case Kind::BackupWrongPassword:
        wrongBackupPassword(state, reached);
        return;
    }
}
