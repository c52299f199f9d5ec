/*
 * Decides whether an export may be saved at a path and keeps the list of recent exports. Both
 * choosers end in judged(), which compares lower-case forms of the path, as written and with links
 * resolved, with the Messages folders and refuses a match. The recent list is read from its store
 * on first use and then kept in a file-level variable, which remember() replaces before it
 * rewrites the store. That variable has no lock, so its users must stay on one thread.
 */
#include "services/export/export_location.h"

#include "app_folders.h"
#include "services/platform/desktop_tools.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Without HOME or a data folder there is no store: reading then gives an empty list, writing does
// nothing, and the recent exports last only as long as the process.
std::optional<QString> storePath()
{
    const auto data = embedding::AppFolders::dataDir();
    if (!qEnvironmentVariableIsSet("HOME") || !data)
        return std::nullopt;
    return *data + QStringLiteral("/recent-exports");
}

QStringList readStore()
{
    const std::optional<QString> store = storePath();
    if (!store || !QFileInfo::exists(*store))
        return {};
    QFile file(*store);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "ExportLocation: could not read the remembered paths: " + file.errorString();
        return {};
    }
    QStringList paths;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Blank lines are dropped, including the single empty piece that split() returns for an
        // empty file.
        if (const QString path = line.trimmed(); !path.isEmpty())
            paths.append(path);
    }
    return paths;
}

// The flag tells a store that was read and found empty from one not read yet, so an empty list
// does not cause a new read on each use.
struct Remembered {
    bool loaded = false;
    QStringList paths;
};
Remembered remembered;

// Returns a reference to the shared list itself, so a caller that replaces the list must first
// build the new one separately, as remember() does.
const QStringList &rememberedPaths()
{
    if (!remembered.loaded) {
        remembered.paths = readStore();
        remembered.loaded = true;
    }
    return remembered.paths;
}

void writeStore(const QStringList &paths, const QString &added)
{
    const std::optional<QString> store = storePath();
    if (!store)
        return;
    // QSaveFile replaces the old store only in commit(), so a failed write leaves the earlier list
    // in place. The chain of conditions stops at the first step that fails, and errorString() then
    // describes that step.
    QSaveFile file(*store);
    QString error;
    if (!QDir().mkpath(QFileInfo(*store).absolutePath()))
        error = QStringLiteral("could not create its folder");
    else if (!file.open(QIODevice::WriteOnly) || file.write(paths.join(QLatin1Char('\n')).toUtf8()) < 0 ||
             !file.commit())
        error = file.errorString();
    if (!error.isEmpty())
        qWarning().noquote() << "ExportLocation: could not remember " + added + ": " + error;
}

// The path as written and, when some of it exists, with symbolic links resolved;
// lower case, because the Messages folder is compared ignoring case.
QStringList comparableForms(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList forms{absolute.toLower()};
    QString existing = absolute;
    QString rest;
    // canonicalFilePath() is empty for a path that does not exist, as is usual for a new export.
    // The loop therefore climbs to the nearest existing folder and collects the missing names in
    // rest. With /link pointing to /data, /link/new/a.txt leaves existing at /link and rest at
    // /new/a.txt, which gives /data/new/a.txt. The check for "/" ends the climb at the root.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        rest.prepend(QLatin1Char('/') + QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (!canonical.isEmpty())
        forms.append(QDir::cleanPath(canonical + rest).toLower());
    return forms;
}

// An absent home or granted folder skips that comparison; a match with either one is enough to
// refuse. The refused location carries no path.
SaveLocation judged(const QString &chosen, const std::optional<QString> &home,
                    const std::optional<QString> &grantedMessages)
{
    if (ExportLocation::isInsideMessagesFolder(chosen, home) ||
        (grantedMessages && ExportLocation::isInsideFolder(chosen, *grantedMessages)))
        return {SaveLocation::Kind::refused, {}};
    return {SaveLocation::Kind::chosen, chosen};
}

QFuture<bool> openLogged(const QString &target)
{
    return DesktopTools::open(target).then([target](bool opened) {
        if (!opened)
            qWarning().noquote() << "ExportLocation: open " + target +
                                        " failed: the opener reported an error";
        return opened;
    });
}

} // namespace

QString ExportLocation::refusedText()
{
    return QStringLiteral("Larkvault never saves exports inside your Messages folder, so your messages stay "
                          "exactly as they are. Choose another folder, such as Documents or Desktop.");
}

SaveLocationChooser ExportLocation::dialogChooser(SaveDialog dialog, FolderGrant folders)
{
    return [dialog, folders](const FileTypeGroup &group, const QString &suggestedName) {
        // The home and the granted folder are both asked for before the dialog opens, because the
        // answer is judged against them. Each step captures copies, since this chooser's own call
        // has returned by the time they run.
        return folders.realHome()
            .then(qApp,
                  [dialog, folders, group, suggestedName](const std::optional<QString> &home) {
                      return folders.resolve(QStringLiteral("messages"))
                          .then(qApp,
                                [dialog, group, suggestedName, home](const std::optional<QString> &granted) {
                                    const std::optional<QString> documents =
                                        home ? std::optional<QString>(*home + QStringLiteral("/Documents"))
                                             : std::nullopt;
                                    return dialog(suggestedName, documents, {group})
                                        .then(qApp, [home, granted](const std::optional<QString> &chosen) {
                                            // A default SaveLocation has the kind cancelled, so
                                            // closing the dialog needs no further marking.
                                            if (!chosen)
                                                return SaveLocation{};
                                            return judged(*chosen, home, granted);
                                        });
                                })
                          .unwrap();
                  })
            .unwrap();
    };
}

SaveLocationChooser ExportLocation::fixedChooser(QString path, QString messagesFolder)
{
    // The file type and suggested name are ignored because the path is already settled. An empty
    // messagesFolder means no granted folder, which leaves only the check under HOME.
    return [path, messagesFolder](const FileTypeGroup &, const QString &) {
        const std::optional<QString> home = qEnvironmentVariableIsSet("HOME")
                                                ? std::optional<QString>(qEnvironmentVariable("HOME"))
                                                : std::nullopt;
        return QtFuture::makeReadyFuture(judged(
            path, home, messagesFolder.isEmpty() ? std::nullopt : std::optional<QString>(messagesFolder)));
    };
}

bool ExportLocation::isInsideMessagesFolder(const QString &path, const std::optional<QString> &home)
{
    if (!home)
        return false;
    return isInsideFolder(path, *home + QStringLiteral("/Library/Messages"));
}

bool ExportLocation::isInsideFolder(const QString &path, const QString &folder)
{
    const QStringList paths = comparableForms(path);
    for (const QString &inside : comparableForms(folder)) {
        for (const QString &candidate : paths) {
            // The added slash keeps a sibling such as /a/Messages2 from counting as inside
            // /a/Messages, while the equality covers the folder itself. One match between any two
            // forms is enough.
            if (candidate == inside || candidate.startsWith(inside + QLatin1Char('/')))
                return true;
        }
    }
    return false;
}

void ExportLocation::remember(const std::optional<QString> &path)
{
    if (!path || path->isEmpty())
        return;
    // The new path leads and its older entry is skipped. With a, b, c, d, e known, remembering c
    // gives c, a, b, d, e, and remembering f gives f, a, b, c, d.
    QStringList paths{*path};
    for (const QString &known : rememberedPaths()) {
        if (known != *path && paths.size() < kRememberedCount)
            paths.append(known);
    }
    // Memory is updated before the store, so the list holds for this run even when writing it
    // fails.
    remembered.paths = paths;
    writeStore(paths, *path);
}

QStringList ExportLocation::recentExports()
{
    QStringList existing;
    for (const QString &path : rememberedPaths()) {
        // Missing files are only left out of the answer: they stay in the remembered list, still
        // count towards its limit, and show up again if the file returns.
        if (QFileInfo::exists(path))
            existing.append(path);
    }
    return existing;
}

std::optional<QString> ExportLocation::lastExport()
{
    const QStringList recent = recentExports();
    return recent.isEmpty() ? std::nullopt : std::optional<QString>(recent.first());
}

QString ExportLocation::exportFolder()
{
    if (const std::optional<QString> last = lastExport())
        return QFileInfo(*last).absolutePath();
    if (qEnvironmentVariableIsSet("HOME"))
        return qEnvironmentVariable("HOME") + QStringLiteral("/Documents");
    return QStringLiteral("/");
}

QFuture<bool> ExportLocation::openExportFolder()
{
    return openLogged(exportFolder());
}

QFuture<bool> ExportLocation::openExport(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QtFuture::makeReadyFuture(false);
    return openLogged(path);
}

void ExportLocation::forgetRemembered()
{
    // Clears only the copy in memory; the store's file is left as it is.
    remembered = Remembered();
}
