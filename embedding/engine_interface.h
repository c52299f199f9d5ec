#pragma once

// The C boundary between the host executable and the application library.
// Only this header is shared; everything else crosses as method-channel bytes.

class QQmlEngine;
class QQuickView;

namespace embedding {
class BinaryMessenger;
}

extern "C" {

// Told about an exception that escaped an event handler; the process keeps running.
typedef void (*LarkvaultUncaughtErrorHandler)(const char *typeName, const char *message);

struct LarkvaultEngine {
    QQmlEngine *engine;                    // owned by the host
    QQuickView *window;                    // the main window; the library sets its root
    embedding::BinaryMessenger *messenger; // the host's channels
    void (*setUncaughtErrorHandler)(LarkvaultUncaughtErrorHandler handler);
};

// Runs start-up and sets the root view. Returns at once; start-up continues on the
// event loop. 0 when start-up began.
using LarkvaultAppMain = int (*)(const LarkvaultEngine *engine);

// The symbol the host looks up in liblarkvault_app.so.
#define LARKVAULT_APP_MAIN_SYMBOL "larkvault_app_main"

// Runs a command of the command line ("export …", "--help"): argv holds what followed
// the program's name. Needs the application object and the host's channels, no window;
// returns when the command is done, with the process's exit status.
using LarkvaultAppCommand = int (*)(embedding::BinaryMessenger *messenger, int argc, const char *const *argv);

#define LARKVAULT_APP_COMMAND_SYMBOL "larkvault_app_command"
}
