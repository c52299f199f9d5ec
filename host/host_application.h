#pragma once

#include "engine_interface.h"

#include <QApplication>

// The process's application object. An exception escaping an event handler is
// handed to the library's handler instead of ending the process.
class HostApplication : public QApplication {
public:
    HostApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    static void setUncaughtErrorHandler(LarkvaultUncaughtErrorHandler handler);
};
