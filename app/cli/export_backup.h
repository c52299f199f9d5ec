#pragma once

#include "cli/export_command_options.h"

#include <QString>

#include <memory>

class BackupLibrary;

// The library an export reads: the --db database itself, or a phone backup opened into
// its private folder (kept open as long as this is).
struct ExportLibrary {
    QString dbPath;
    std::shared_ptr<BackupLibrary> backup;
    QString problem; // one sentence when it cannot be opened

    // Reads the password of an encrypted backup from the file or standard input named.
    static ExportLibrary open(const ExportCommandOptions &options);
};
