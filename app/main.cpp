// The application library's entry points: the host calls one, with its engine for the
// window or with its channels for a command of the command line.
#include "shell/app_state.h"
#include "cli/command_line.h"
#include "cli/terminal_password.h"
#include "engine_interface.h"
#include "shell/control_translations.h"
#include "shell/error_hooks.h"
#include "services/backup/backup_scratch.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "services/platform/exit_signals.h"
#include "services/platform/folder_grant.h"
#include "services/platform/pdf_thumbnail.h"
#include "shell/headless_capture.h"
#include "shell/open_conversation_request.h"
#include "shell/show_request.h"
#include "shell/startup.h"
#include "shell/toolkit_look.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickView>

#include <cstdio>
#include <memory>

// Generated with the QML module of the core library.
void qml_register_types_Larkvault();

namespace {

// A signal that ends the process takes the decrypted backup files with it, and gives the
// terminal its echo back when a password was being typed.
void cleanUpOnExitSignals()
{
    ExitSignals::install([] {
        TerminalPassword::restoreTerminal();
        BackupScratch::removeOwn();
    });
}

void prepareToolkit(const LarkvaultEngine &host)
{
    ToolkitLook::apply();
    qml_register_types_Larkvault();
    host.engine->addImportPath(QStringLiteral("qrc:/"));
}

// The launch: the contact names (made-up ones in demo mode), the application state
// with the host's emoji drawing and the production attachment indexing, and the root
// view bound to that state.
void launch(QQuickView *window, embedding::BinaryMessenger *messenger, const FolderGrant &folders,
            const StartupResult &result)
{
    auto *contacts = new ContactLookupService(folders, window);
    if (result.demoMode)
        contacts->seedForDemo();
    auto *state = new AppState(
        result.database, result.databaseOpened, result.demoMode, contacts, folders,
        std::make_shared<EmojiImages>(messenger),
        [messenger](const DatabaseService &database, bool start) {
            return productionAttachmentIndexing(database, start, messenger);
        },
        window);
    ControlTranslations::install(state->localeName(), window);
    state->attachmentActions()->setTools(
        {.open = {}, .reveal = {}, .save = {}, .thumbnail = [messenger](const QString &path) {
             return PdfThumbnail(messenger).make(path);
         }});
    if (result.backupFolder)
        state->openBackupFolder(*result.backupFolder);
    else if (!result.openProblem.isEmpty())
        state->explainUnopened(result.openProblem);
    state->serveTo(window->engine());
    window->setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(state)}});
    window->setSource(QUrl(QStringLiteral("qrc:/Larkvault/Main.qml")));

    std::optional<ShowRequest> show = ShowRequest::parse(qEnvironmentVariable("LVT_SHOW"));
    if (!show) {
        std::fprintf(stderr, "Larkvault: LVT_SHOW names no state; showing the start\n");
        show = ShowRequest{};
    }
    QString problem;
    const std::optional<OpenConversationRequest> open =
        OpenConversationRequest::parse(QCoreApplication::arguments(), &problem);
    if (!problem.isEmpty())
        std::fprintf(stderr, "Larkvault: %s\n", qPrintable(problem));
    const HeadlessCapture::Request capture = HeadlessCapture::Request::fromProcess();
    auto *headless = capture.any() ? new HeadlessCapture(window, capture) : nullptr;
    const std::function<void()> reached = [headless] {
        if (headless)
            headless->arm();
    };
    // The conversation opens after the shown state, so a search shown first marks its hit.
    show->bringTo(state, window, [state, open, reached] {
        if (open)
            open->bringTo(state, reached);
        else
            reached();
    });
}

} // namespace

extern "C" __attribute__((visibility("default"))) int larkvault_app_main(const LarkvaultEngine *host)
{
    if (!host || !host->engine || !host->window)
        return 1;
    cleanUpOnExitSignals();
    prepareToolkit(*host);
    ErrorHooks::install(host->engine, host->setUncaughtErrorHandler);

    QQuickView *window = host->window;
    // File › Quit: as a person quits, closing the window ends the event loop.
    QObject::connect(host->engine, &QQmlEngine::quit, window, &QWindow::close);
    embedding::BinaryMessenger *messenger = host->messenger;
    const FolderGrant folders(messenger);
    // Quitting before start-up has finished launches nothing, so no work begins while the host shuts down.
    const auto quitting = std::make_shared<bool>(false);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window,
                     [quitting] { *quitting = true; });
    Startup::run(Startup::inputsFromProcess(), folders)
        .then(window, [window, messenger, folders, quitting](const StartupResult &result) {
            if (!*quitting)
                launch(window, messenger, folders, result);
        });
    return 0;
}

extern "C" __attribute__((visibility("default"))) int larkvault_app_command(embedding::BinaryMessenger *messenger,
                                                                            int argc, const char *const *argv)
{
    cleanUpOnExitSignals();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return CommandLine::run(arguments, messenger);
}
