#pragma once

#include "services/library/database_service.h"
#include "services/platform/folder_grant.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

// What start-up hands to the launch of the application.
struct StartupResult {
    DatabaseService database;
    bool databaseOpened = false;
    // Why a library asked for (the demo's, the command line's or the granted folder's)
    // cannot be opened, shown at once; empty when it opened, when a backup is opened
    // instead, or when only the default place was tried.
    QString openProblem{};
    bool demoMode = false;
    // A phone backup, or a folder of them, given on the command line or granted: opened
    // by the window (it may need a password) instead of the database.
    std::optional<QString> backupFolder{};
};

// The library's start-up sequence up to the launch: version, previous log lines,
// "app.start", the choice of database, its single test-open and "db.open".
class Startup {
public:
    struct Inputs {
        QString demoDb;                      // LVT_DEMO_DB, empty when unset
        std::optional<QString> argumentPath; // a chat.db or its folder from the command line
        bool sandboxed = false;              // APP_SANDBOX_CONTAINER_ID present
    };

    static Inputs inputsFromProcess();
    // The first argument that is neither an option nor an option's value.
    static std::optional<QString> argumentPath(const QStringList &arguments);

    // Completes on the UI thread once the database has been chosen and tried; the
    // granted Messages folder is asked of folders.
    static QFuture<StartupResult> run(const Inputs &inputs, const FolderGrant &folders);

    // Demo database first, then the command-line path, then the granted folder's
    // chat.db (both as LibraryPlace finds it), then the home folder's.
    static QString chooseDatabasePath(const Inputs &inputs, const std::optional<QString> &grantedFolder);
};
