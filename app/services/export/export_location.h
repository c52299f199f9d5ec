#pragma once

#include "services/platform/folder_grant.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct FileTypeGroup {
    QString label;
    QStringList extensions;
};

// Where the user chose to save, or why nothing will be saved.
struct SaveLocation {
    enum class Kind { chosen, cancelled, refused };
    Kind kind = Kind::cancelled;
    QString path{};
};

// Asks where to save one document: (its file type, the suggested file name).
using SaveLocationChooser = std::function<QFuture<SaveLocation>(const FileTypeGroup &, const QString &)>;

// The save dialog: (suggested name, initial folder, file types) → chosen path.
using SaveDialog = std::function<QFuture<std::optional<QString>>(
    const QString &, const std::optional<QString> &, const QList<FileTypeGroup> &)>;

// Where exports go: never inside the Messages folder, remembered in a short list of
// recent exports (the "recent-exports" file in the data folder), opened with the
// desktop's default applications. UI thread only.
class ExportLocation {
public:
    static constexpr int kRememberedCount = 5;

    // Shown when a save location inside the Messages folder is refused.
    static QString refusedText();

    // The save dialog opened in the Documents folder; refuses the Messages folder
    // under the real home and the granted Messages folder, both asked of folders.
    static SaveLocationChooser dialogChooser(SaveDialog dialog, FolderGrant folders);
    // A path given in advance (the command line); refuses it inside messagesFolder.
    static SaveLocationChooser fixedChooser(QString path, QString messagesFolder);

    // Ignoring case, after resolving "..", and through symbolic links of folders
    // that exist.
    static bool isInsideMessagesFolder(const QString &path, const std::optional<QString> &home);
    static bool isInsideFolder(const QString &path, const QString &folder);

    // Puts the path first, without duplicates, keeping the five newest; rewrites the
    // store. Store failures never reach the caller.
    static void remember(const std::optional<QString> &path);
    // Remembered paths whose files still exist, newest first.
    static QStringList recentExports();
    static std::optional<QString> lastExport();
    // The last export's folder, else HOME/Documents, else "/".
    static QString exportFolder();
    static QFuture<bool> openExportFolder();
    // False without opening when the file is gone.
    static QFuture<bool> openExport(const QString &path);

    // Forgets the list read from the store, so the next use reads it again; for tests.
    static void forgetRemembered();
};
