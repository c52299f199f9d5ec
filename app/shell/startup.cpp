#include "shell/startup.h"

#include "services/backup/backup_scratch.h"
#include "services/backup/library_place.h"
#include "services/diagnostics/diagnostics_log.h"
#include "services/platform/app_info.h"
#include "shell/open_conversation_request.h"

#include <QCoreApplication>
#include <QFileInfo>

Startup::Inputs Startup::inputsFromProcess()
{
    Inputs inputs;
    inputs.demoDb = qEnvironmentVariable("LVT_DEMO_DB");
    inputs.sandboxed = qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
    inputs.argumentPath = argumentPath(QCoreApplication::arguments());
    return inputs;
}

std::optional<QString> Startup::argumentPath(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (OpenConversationRequest::takesValue(arguments[i]))
            ++i; // its value is no path
        else if (!arguments[i].startsWith(QLatin1Char('-')))
            return arguments[i];
    }
    return std::nullopt;
}

QString Startup::chooseDatabasePath(const Inputs &inputs, const std::optional<QString> &grantedFolder)
{
    if (!inputs.demoDb.isEmpty())
        return inputs.demoDb;
    if (inputs.argumentPath)
        return LibraryPlace::of(*inputs.argumentPath).database;
    if (grantedFolder)
        return LibraryPlace::of(*grantedFolder).database;
    return DatabaseService::defaultDbPath();
}

QFuture<StartupResult> Startup::run(const Inputs &inputs, const FolderGrant &folders)
{
    AppInfo::load();
    // Decrypted backup files a previous run could not remove (it crashed or was killed).
    BackupScratch::removeLeftovers();
    DiagnosticsLog::loadPreviousSession();
    DiagnosticsLog::event(QStringLiteral("app.start"),
                          {{QStringLiteral("version"), AppInfo::version()},
                           {QStringLiteral("sandboxed"), inputs.sandboxed}});

    // The folder is asked for in demo mode too; its answer is then unused.
    return folders.pathFor(QStringLiteral("messages"))
        .then(qApp, [inputs](const std::optional<QString> &messagesFolder) {
            const bool demo = !inputs.demoDb.isEmpty();
            DatabaseService database(chooseDatabasePath(inputs, messagesFolder));
            const QString problem = database.openProblem();
            const bool opened = problem.isEmpty();
            DiagnosticsLog::event(QStringLiteral("db.open"),
                                  {{QStringLiteral("ok"), opened}, {QStringLiteral("demo"), demo}});
            // The folder the database was looked for in may hold a backup instead: given on
            // the command line, or chosen with Choose Folder… in an earlier run.
            const std::optional<QString> folder = inputs.argumentPath ? inputs.argumentPath : messagesFolder;
            std::optional<QString> backup;
            if (!demo && !opened && folder && !LibraryPlace::of(*folder).backups.isEmpty())
                backup = QFileInfo(*folder).absoluteFilePath();
            // Only the default place may simply be absent: it says why when asked.
            const bool defaultPlace = !demo && !folder;
            return StartupResult{database, opened, defaultPlace || backup ? QString() : problem, demo,
                                 backup};
        });
}
