#pragma once

#include "cli/export_command_options.h"

namespace embedding {
class BinaryMessenger;
}

// `larkvault export …`: loads every message of the asked range page by page, adds the
// attachment texts of the index when there is one, and writes the documents with the
// same writers as the window. Prints progress on a terminal and one line per
// document; never writes inside the Messages folder. Runs on the main thread and
// waits for the work on a local event loop.
class ExportCommand {
public:
    // The exit status when the library is missing or cannot be read.
    static constexpr int kLibraryUnreadable = 3;

    // The process's exit status: 0 when every document was written, 1 when one was
    // not, kLibraryUnreadable.
    static int run(const ExportCommandOptions &options, embedding::BinaryMessenger *messenger);
};
