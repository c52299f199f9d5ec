// The application library's entry point: the host calls it once with its engine.
#include "engine_interface.h"
#include "error_hooks.h"
#include "services/emoji_images.h"
#include "services/folder_grant.h"
#include "startup.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickView>

// Generated with the QML module of the core library.
void qml_register_types_Larkvault();

namespace {

void prepareToolkit(const LarkvaultEngine &host)
{
    // Basic draws its controls the same with every scene graph backend.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Color Emoji")});
    QGuiApplication::setFont(font);
    qml_register_types_Larkvault();
    host.engine->addImportPath(QStringLiteral("qrc:/"));
}

void showRoot(QQuickView *window, const StartupResult &result)
{
    window->setInitialProperties({{QStringLiteral("databaseOpened"), result.databaseOpened},
                                  {QStringLiteral("demoMode"), result.demoMode}});
    window->setSource(QUrl(QStringLiteral("qrc:/Larkvault/Main.qml")));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int larkvault_app_main(const LarkvaultEngine *host)
{
    if (!host || !host->engine || !host->window)
        return 1;
    prepareToolkit(*host);
    ErrorHooks::install(host->engine, host->setUncaughtErrorHandler);
    FolderGrant::setMessenger(host->messenger);
    EmojiImages::setMessenger(host->messenger);

    QQuickView *window = host->window;
    Startup::run(Startup::inputsFromProcess()).then(window, [window](const StartupResult &result) {
        showRoot(window, result);
    });
    return 0;
}
