#pragma once

#include "chatdb/backup_writer.h"
#include "chatdb/plist_builder.h"
#include "services/backup/backup_plist.h"
#include "support/chat_db_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <sys/stat.h>

#include <functional>

// Helpers for tests that must show a backup folder is only ever read.
namespace BackupFixture {

inline bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    return true;
}

// Every file and folder below the root with its size and modification time.
inline QStringList snapshot(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries.append(QStringLiteral("%1 %2 %3")
                           .arg(QDir(root).relativeFilePath(it.filePath()))
                           .arg(it.fileInfo().size())
                           .arg(it.fileInfo().lastModified().toMSecsSinceEpoch()));
    }
    entries.sort();
    return entries;
}

// Read-only (true) or writable again (false), folders included, as a copied backup on a
// read-only medium would be.
inline void setReadOnly(const QString &root, bool readOnly)
{
    QStringList paths{root};
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    for (const QString &path : paths) {
        const bool folder = QFileInfo(path).isDir();
        ::chmod(QFile::encodeName(path).constData(), readOnly ? (folder ? 0555 : 0444) : (folder ? 0755 : 0644));
    }
}

// The private folders of this process that are still there.
inline QStringList ownScratchFolders(const QString &parent)
{
    return QDir(parent).entryList({QStringLiteral("%1-*").arg(QCoreApplication::applicationPid())},
                                  QDir::Dirs | QDir::NoDotAndDotDot);
}

// Turns a backup into the kind iOS 9 and earlier made: the file list in Manifest.mbdb
// (its header is enough, nothing reads further).
inline bool makeOlderKind(const QString &folder)
{
    QFile list(folder + QStringLiteral("/Manifest.mbdb"));
    return QFile::remove(folder + QStringLiteral("/Manifest.db")) && list.open(QIODevice::WriteOnly) &&
           list.write("mbdb\x05\x00", 6) == 6;
}

// A backup of a phone whose messages are one "hi" from one person.
inline void writeOneMessageBackup(const QString &folder, const std::optional<chatdb::BackupPassword> &password,
                                  const chatdb::BackupDevice &device = {})
{
    ChatDbFixture library;
    const qint64 alice = library.addHandle("+15555550100");
    library.addMessage(MessageSpec().text("hi").from(alice).inChat(library.addChat("+15555550100", {alice})));
    library.close();
    chatdb::BackupWriter backup(folder, password, device);
    backup.addFile("HomeDomain", "Library/SMS/sms.db", library.databasePath());
    backup.finish();
}

// Manifest.plist again, with its keybag changed by change.
inline bool rewriteKeybag(const QString &folder, const std::function<QByteArray(const QByteArray &)> &change)
{
    const auto manifest = BackupPlist::read(folder + "/Manifest.plist");
    QFile file(folder + "/Manifest.plist");
    return manifest && file.open(QIODevice::WriteOnly) &&
           file.write(chatdb::binaryPlist({{"IsEncrypted", true},
                                           {"BackupKeyBag", change(*manifest->data("BackupKeyBag"))},
                                           {"ManifestKey", *manifest->data("ManifestKey")}})) > 0;
}

// The keybag with the 4-byte value of its first record tagged tag set to count.
inline QByteArray withCount(QByteArray bag, const char *tag, quint32 count)
{
    const qsizetype at = bag.indexOf(tag);
    if (at >= 0)
        qToBigEndian(count, bag.data() + at + 8);
    return bag;
}

} // namespace BackupFixture
