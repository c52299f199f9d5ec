#include "cli/export_backup.h"

#include "cli/terminal_password.h"
#include "cli/terminal_text.h"
#include "services/backup/backup_library.h"
#include "services/backup/library_place.h"

#include <QFile>

#include <cstdio>

namespace {

// The first line of the file or of standard input, without its line end; typed unseen
// when standard input is a terminal.
std::optional<QByteArray> readPassword(const QString &from)
{
    if (from == QLatin1String("-") && TerminalPassword::standardInputIsTerminal())
        return TerminalPassword::read("Backup password: ");
    QFile file;
    const bool opened = from == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                     : (file.setFileName(from), file.open(QIODevice::ReadOnly));
    if (!opened)
        return std::nullopt;
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Which backups there are, and how to name one.
QString backupChoice(const QList<BackupEntry> &backups)
{
    QString text =
        QStringLiteral("this folder holds %1 backups; give one of them as --db:").arg(backups.size());
    for (const BackupEntry &entry : backups) {
        text += QStringLiteral("\n  ") + TerminalText::printable(entry.folder) + QStringLiteral("  (") +
                TerminalText::printable(entry.deviceName);
        if (entry.date.isValid())
            text +=
                QStringLiteral(", ") + entry.date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        if (entry.encrypted)
            text += QStringLiteral(", encrypted");
        text += QLatin1Char(')');
    }
    return text;
}

} // namespace

ExportLibrary ExportLibrary::open(const ExportCommandOptions &options)
{
    const LibraryPlace place = LibraryPlace::of(options.dbPath);
    if (place.backups.isEmpty())
        return {place.database, nullptr, QString()};
    if (place.backups.size() > 1)
        return {place.database, nullptr, backupChoice(place.backups), kChooseOneBackup};
    const QString path = place.backups.first().folder;
    std::optional<QByteArray> password;
    if (options.passwordFrom) {
        password = readPassword(*options.passwordFrom);
        if (!password)
            return {path, nullptr,
                    *options.passwordFrom == QLatin1String("-")
                        ? QStringLiteral("the password cannot be read from standard input")
                        : QStringLiteral("the password file cannot be read")};
        // Tried, an empty password would only be called wrong: say what happened instead.
        if (password->isEmpty())
            return {path, nullptr,
                    *options.passwordFrom == QLatin1String("-") ? QStringLiteral("no password came on standard input")
                                                                : QStringLiteral("the password file is empty")};
    }
    const BackupLibrary::Opened opened = BackupLibrary::open(path, password);
    if (!opened.library) {
        QString problem = opened.message;
        if (opened.problem == BackupLibrary::Problem::needsPassword)
            problem += QStringLiteral(" Give --password-file FILE or --password - (standard input).");
        return {path, nullptr, problem};
    }
    return {opened.library->databasePath(), opened.library, QString()};
}
