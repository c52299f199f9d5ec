#pragma once

#include "engine_interface.h"

class QQmlEngine;

// After these are installed no error in the views or in queued work ends the
// process: QML errors are logged as "ui.error" (the engine still prints them), and
// exceptions the host catches around event delivery as "uncaught.error".
class ErrorHooks {
public:
    static void install(QQmlEngine *engine, void (*setUncaughtErrorHandler)(LarkvaultUncaughtErrorHandler));

    // What the host calls with an exception that escaped an event handler.
    static void logUncaughtError(const char *typeName, const char *message);
};
