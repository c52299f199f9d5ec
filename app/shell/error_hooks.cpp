/*
 * Routes QML engine warnings and uncaught errors to the diagnostics log; install connects both.
 */
#include "shell/error_hooks.h"

#include "services/diagnostics/diagnostics_log.h"

#include <QCoreApplication>
#include <QQmlEngine>

void ErrorHooks::logUncaughtError(const char *typeName, const char *message)
{
    // The message is copied first, because a queued call may run after the caller's pointer has
    // gone.
    const LoggedError error{LoggedError::readableTypeName(typeName), QString::fromUtf8(message)};
    // The log belongs to the UI thread; an error may surface on another.
    QMetaObject::invokeMethod(
        qApp, [error] { DiagnosticsLog::failure(QStringLiteral("uncaught.error"), error); },
        Qt::AutoConnection);
}

void ErrorHooks::install(QQmlEngine *engine, void (*setUncaughtErrorHandler)(LarkvaultUncaughtErrorHandler))
{
    // The engine is also the context, so the connection ends with it.
    QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) {
            // Only an error with a URL has a place to report; others are logged without one.
            const std::optional<QString> where =
                error.url().isEmpty() ? std::nullopt : std::optional<QString>(error.toString());
            DiagnosticsLog::failure(QStringLiteral("ui.error"),
                                    {QStringLiteral("QQmlError"), error.description()}, {}, where);
        }
    });
    if (setUncaughtErrorHandler)
        setUncaughtErrorHandler(&ErrorHooks::logUncaughtError);
}
