#pragma once

#include "cli/export_command_options.h"

#include <QString>

#include <memory>

class BackupLibrary;

// The library an export reads: the database --db names (LibraryPlace), or a phone
// backup opened into its private folder (kept open as long as this is).
struct ExportLibrary {
    // A folder of several backups is no library: the command line must pick one.
    static constexpr int kChooseOneBackup = 2;

    QString dbPath;
    std::shared_ptr<BackupLibrary> backup;
    QString problem;    // why it cannot be opened, when it cannot
    int exitStatus = 1; // with a problem

    // Reads the password of an encrypted backup from the file or standard input named.
    static ExportLibrary open(const ExportCommandOptions &options);
};
