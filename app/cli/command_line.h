#pragma once

#include <QStringList>

namespace embedding {
class BinaryMessenger;
}

// The library's commands for the command line, run by the host without a window.
class CommandLine {
public:
    // The arguments after the program's name; returns the process's exit status.
    static int run(const QStringList &arguments, embedding::BinaryMessenger *messenger);
};
