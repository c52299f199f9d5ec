#include "services/backup/backup_library.h"

#include "services/backup/backup_crypto.h"
#include "services/backup/backup_keybag.h"
#include "services/backup/backup_plist.h"
#include "services/backup/backup_scratch.h"
#include "services/index/attachment_index_place.h"
#include "services/library/attachment_supply.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString kHomeDomain = QStringLiteral("HomeDomain");
const QString kMediaDomain = QStringLiteral("MediaDomain");
const QString kMessagesPath = QStringLiteral("Library/SMS/sms.db");
const QString kAddressBookPath = QStringLiteral("Library/AddressBook/AddressBook.sqlitedb");
const QString kPhoneMessagesFolder = QStringLiteral("Library/SMS/");

QString manifestOf(const QString &folder)
{
    return folder + QStringLiteral("/Manifest.db");
}

// Backups made before iOS 10 list their files in Manifest.mbdb, a format of its own.
bool isOlderKind(const QString &folder)
{
    return !QFileInfo(manifestOf(folder)).isFile() && QFileInfo(folder + QStringLiteral("/Manifest.mbdb")).isFile();
}

QString fileIdOf(const QString &domain, const QString &relativePath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((domain + QLatin1Char('-') + relativePath).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
}

// A path that stays inside the folder it is relative to.
bool staysInside(const QString &relativePath)
{
    return !relativePath.isEmpty() && !relativePath.startsWith(QLatin1Char('/')) &&
           QDir::cleanPath(relativePath) == relativePath && !relativePath.startsWith(QLatin1String("../")) &&
           relativePath != QLatin1String("..");
}

// The copy takes the time of the backup's file, so that at the next opening it is seen
// as the same file and an index keeps what it read from it; failing costs only that.
void takeTimeOf(const QString &source, const QString &copy)
{
    struct stat status {};
    if (::stat(QFile::encodeName(source).constData(), &status) != 0)
        return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
    ::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0);
}

BackupLibrary::Opened failed(BackupLibrary::Problem problem, const QString &message)
{
    return {nullptr, problem, message};
}

} // namespace

// The backup's files by domain and path: where each lies and how to read it. Any thread.
class BackupLibrary::Files : public AttachmentSupply {
public:
    Files(QString backup, QString manifest, std::optional<QHash<quint32, QByteArray>> classKeys, QString messagesFolder)
        : backup_(std::move(backup)), manifest_(std::move(manifest)), classKeys_(std::move(classKeys)),
          messagesFolder_(std::move(messagesFolder))
    {
    }

    enum class Outcome { written, notListed, missing, refused, unreadable };

    // Writes the file into target (through a temporary name, so a reader never sees half a file).
    Outcome extract(const QString &domain, const QString &relativePath, const QString &target) const
    {
        if (!staysInside(relativePath))
            return Outcome::refused;
        const QString fileId = fileIdOf(domain, relativePath);
        std::optional<BackupPlist::FileRecord> record;
        try {
            SQLite::Database db(manifest_.toStdString(), SQLite::OPEN_READONLY);
            SQLite::Statement row(db, "SELECT domain, relativePath, file FROM Files WHERE fileID = ?");
            row.bind(1, fileId.toStdString());
            if (!row.executeStep())
                return Outcome::notListed;
            // The row must be the file asked for, not another place it points to.
            if (QString::fromUtf8(row.getColumn(0).getText()) != domain ||
                QString::fromUtf8(row.getColumn(1).getText()) != relativePath)
                return Outcome::refused;
            const SQLite::Column file = row.getColumn(2);
            record = BackupPlist::fileRecord(
                QByteArray(static_cast<const char *>(file.getBlob()), file.getBytes()));
        } catch (const std::exception &error) {
            qWarning().noquote() << "Backup: the file list could not be read:" << error.what();
            return Outcome::unreadable;
        }
        const QString source = backup_ + QLatin1Char('/') + fileId.left(2) + QLatin1Char('/') + fileId;
        if (!QFileInfo(source).isFile())
            return Outcome::missing;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return Outcome::unreadable;
        const QString partial = target + QStringLiteral(".part-%1").arg(quintptr(QThread::currentThreadId()));
        bool ok = false;
        if (classKeys_) {
            const std::optional<QByteArray> key =
                record && record->encryptionKey ? BackupCrypto::fileKey(*record->encryptionKey, *classKeys_)
                                                : std::nullopt;
            ok = key && BackupCrypto::decryptFile(*key, source, partial, record->size);
        } else {
            ok = QFile::copy(source, partial);
        }
        if (ok)
            takeTimeOf(source, partial);
        if (!ok || !QFile::rename(partial, target)) {
            QFile::remove(partial);
            return QFileInfo(target).isFile() ? Outcome::written : Outcome::unreadable;
        }
        return Outcome::written;
    }

    bool provide(const QString &relativePath) const override
    {
        const QString target = messagesFolder_ + QLatin1Char('/') + relativePath;
        if (!staysInside(relativePath))
            return false;
        if (QFileInfo(target).isFile())
            return true;
        const Outcome outcome = extract(kMediaDomain, kPhoneMessagesFolder + relativePath, target);
        if (outcome == Outcome::refused)
            qWarning().noquote() << "Backup: an attachment that would leave its folder is shown as missing";
        return outcome == Outcome::written;
    }

private:
    QString backup_;
    QString manifest_;
    std::optional<QHash<quint32, QByteArray>> classKeys_;
    QString messagesFolder_;
};

bool BackupLibrary::isBackup(const QString &folder)
{
    return QFileInfo(manifestOf(folder)).isFile() || isOlderKind(folder);
}

bool BackupLibrary::isEncrypted(const QString &folder)
{
    if (isOlderKind(folder))
        return false;
    const auto manifest = BackupPlist::read(folder + QStringLiteral("/Manifest.plist"));
    return manifest && manifest->boolean("IsEncrypted").value_or(false);
}

BackupLibrary::BackupLibrary(QString folder, std::unique_ptr<BackupScratch> scratch)
    : folder_(std::move(folder)), scratch_(std::move(scratch))
{
}

BackupLibrary::~BackupLibrary()
{
    AttachmentSupply::install(messagesFolder(), nullptr);
    AttachmentIndexPlace::set(databasePath(), std::nullopt);
}

QString BackupLibrary::messagesFolder() const
{
    return scratch_->path() + QStringLiteral("/Library/Messages");
}

QString BackupLibrary::databasePath() const
{
    return messagesFolder() + QStringLiteral("/chat.db");
}

BackupLibrary::Opened BackupLibrary::open(const QString &folderPath,
                                          const std::optional<QByteArray> &password,
                                          const std::stop_token &stop)
{
    const QString folder = QFileInfo(folderPath).absoluteFilePath();
    if (!isBackup(folder))
        return failed(Problem::damaged, QStringLiteral("This folder holds no backup (there is no Manifest.db)."));
    if (isOlderKind(folder))
        return failed(Problem::unsupported,
                      QStringLiteral("This backup was made by iOS 9 or earlier (it has Manifest.mbdb, not "
                                     "Manifest.db); Larkvault reads backups made by iOS 10 or later."));
    const auto manifest = BackupPlist::read(folder + QStringLiteral("/Manifest.plist"));
    if (!manifest)
        return failed(Problem::damaged, QStringLiteral("The backup's Manifest.plist cannot be read."));

    std::optional<QHash<quint32, QByteArray>> classKeys;
    QByteArray manifestKey;
    if (manifest->boolean("IsEncrypted").value_or(false)) {
        const QString unsupported =
            QStringLiteral("This backup is encrypted in a way Larkvault does not support.");
        const QString damagedKeybag =
            QStringLiteral("The backup's keys in Manifest.plist are damaged or incomplete.");
        BackupKeybag::Fault fault = BackupKeybag::Fault::none;
        const auto bag = BackupKeybag::parse(manifest->data("BackupKeyBag").value_or(QByteArray()), &fault);
        if (fault == BackupKeybag::Fault::cutShort)
            return failed(Problem::damaged, damagedKeybag);
        if (fault == BackupKeybag::Fault::tooManyRounds)
            return failed(
                Problem::unsupported,
                QStringLiteral("This backup's keybag asks for far more password rounds than iPhones use, "
                               "as a damaged or forged backup would; Larkvault does not try a password "
                               "on it."));
        const auto storedManifestKey = manifest->data("ManifestKey");
        if (!bag || !storedManifestKey)
            return failed(Problem::unsupported, unsupported);
        if (!password)
            return failed(Problem::needsPassword, QStringLiteral("This backup is encrypted: it needs its password."));
        const QByteArray passwordKey = BackupCrypto::passwordKey(*password, *bag, stop);
        if (stop.stop_requested())
            return failed(Problem::stopped, QString());
        if (passwordKey.isEmpty())
            return failed(Problem::unsupported, unsupported);
        classKeys = BackupCrypto::classKeys(*bag, passwordKey);
        if (!classKeys)
            return failed(Problem::wrongPassword, QStringLiteral("That password does not open this backup."));
        // The password opened the bag's classes: a manifest key none of them opens was
        // cut from the bag or damaged.
        const auto key = BackupCrypto::fileKey(*storedManifestKey, *classKeys);
        if (!key)
            return failed(Problem::damaged, damagedKeybag);
        manifestKey = *key;
    }

    std::unique_ptr<BackupScratch> scratch = BackupScratch::create();
    if (!scratch)
        return failed(Problem::noPrivateFolder,
                      QStringLiteral("Larkvault could not make a private folder to read the backup in."));
    const QString manifestCopy = scratch->path() + QStringLiteral("/Manifest.db");
    const bool copied = classKeys ? BackupCrypto::decryptFile(manifestKey, manifestOf(folder), manifestCopy, std::nullopt)
                                  : QFile::copy(manifestOf(folder), manifestCopy);
    const QString damaged = QStringLiteral("The backup's file list (Manifest.db) is damaged or incomplete.");
    if (!copied)
        return failed(Problem::damaged, damaged);
    try {
        SQLite::Database db(manifestCopy.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement check(db, "PRAGMA quick_check");
        if (!check.executeStep() || check.getColumn(0).getString() != "ok")
            return failed(Problem::damaged, damaged);
        SQLite::Statement files(db, "SELECT count(*) FROM Files WHERE fileID IS NOT NULL");
        files.executeStep();
    } catch (const std::exception &) {
        return failed(Problem::damaged, damaged);
    }

    if (stop.stop_requested())
        return failed(Problem::stopped, QString());
    std::shared_ptr<BackupLibrary> library(new BackupLibrary(folder, std::move(scratch)));
    library->files_ = std::make_shared<Files>(folder, manifestCopy, classKeys, library->messagesFolder());
    const Files &files = *library->files_;
    switch (files.extract(kHomeDomain, kMessagesPath, library->databasePath())) {
    case Files::Outcome::written:
        break;
    case Files::Outcome::notListed:
    case Files::Outcome::missing:
        return failed(Problem::noMessages, QStringLiteral("This backup holds no messages (its sms.db is missing)."));
    case Files::Outcome::refused:
    case Files::Outcome::unreadable:
        return failed(Problem::damaged, QStringLiteral("The backup's messages (sms.db) cannot be read."));
    }
    // Named where a Mac keeps its address book, so that contacts are found beside the library.
    files.extract(kHomeDomain, kAddressBookPath,
                  library->scratch_->path() +
                      QStringLiteral("/Library/Application Support/AddressBook/AddressBook.sqlitedb"));
    // Made now: the attachment checks take the folder's canonical path before any file is in it.
    QDir().mkpath(library->messagesFolder() + QStringLiteral("/Attachments"));
    AttachmentSupply::install(library->messagesFolder(), library->files_);
    // A plain backup's index is found again by its folder; an encrypted one's goes with the
    // decrypted files.
    AttachmentIndexPlace place;
    if (classKeys)
        place.privateFile = library->scratch_->path() + QStringLiteral("/attachment-index.db");
    else
        place.key = QFileInfo(folder).canonicalFilePath();
    AttachmentIndexPlace::set(library->databasePath(), place);
    return {library, Problem::none, QString()};
}
