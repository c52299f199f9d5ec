// The application library's entry point: the host calls it once with its engine.
#include "engine_interface.h"
#include "services/diagnostics_log.h"
#include "services/emoji_images.h"
#include "services/folder_grant.h"
#include "startup.h"

#include <QFont>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickView>

// Generated with the QML module of the core library.
void qml_register_types_Larkvault();

namespace {

void logUncaughtError(const char *typeName, const char *message)
{
    const LoggedError error{LoggedError::readableTypeName(typeName), QString::fromUtf8(message)};
    // The log belongs to the UI thread; an error may surface on another.
    QMetaObject::invokeMethod(qApp, [error] { DiagnosticsLog::failure(QStringLiteral("uncaught.error"), error); },
                              Qt::AutoConnection);
}

void installErrorHooks(const LarkvaultEngine &host)
{
    // The engine still prints its warnings itself; this only records them.
    QObject::connect(host.engine, &QQmlEngine::warnings, host.engine, [](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors)
            DiagnosticsLog::failure(QStringLiteral("ui.error"),
                                    {QStringLiteral("QQmlError"), error.description()}, {},
                                    error.url().isEmpty() ? std::nullopt
                                                          : std::optional<QString>(error.toString()));
    });
    if (host.setUncaughtErrorHandler)
        host.setUncaughtErrorHandler(&logUncaughtError);
}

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
    installErrorHooks(*host);
    FolderGrant::setMessenger(host->messenger);
    EmojiImages::setMessenger(host->messenger);

    QQuickView *window = host->window;
    Startup::run(Startup::inputsFromProcess()).then(window, [window](const StartupResult &result) {
        showRoot(window, result);
    });
    return 0;
}
