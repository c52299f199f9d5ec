#include "chatdb/backup_writer.h"

#include "chatdb/plist_builder.h"
#include "services/backup/backup_crypto.h"
#include "services/backup/backup_keybag.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <stdexcept>

namespace chatdb {

namespace {

// Files are kept in class 3; the manifest in class 4; class 6 stays with the device.
constexpr quint32 kFileClass = 3;
constexpr quint32 kManifestClass = 4;
constexpr quint32 kDeviceOnlyClass = 6;
constexpr quint32 kClassCount = 11;
constexpr int kFileFlag = 1;

QByteArray record(const char *tag, const QByteArray &value)
{
    char length[4];
    qToBigEndian<quint32>(quint32(value.size()), length);
    return QByteArray(tag, 4) + QByteArray(length, 4) + value;
}

QByteArray bigEndian(quint32 value)
{
    char bytes[4];
    qToBigEndian<quint32>(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray storedKey(quint32 protectionClass, const QByteArray &wrapped)
{
    char bytes[4];
    qToLittleEndian<quint32>(protectionClass, bytes);
    return QByteArray(bytes, 4) + wrapped;
}

QByteArray wrapped(const QByteArray &key, const QByteArray &plainKey)
{
    const std::optional<QByteArray> result = BackupCrypto::wrap(key, plainKey);
    if (!result)
        throw std::runtime_error("key wrap failed");
    return *result;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QString manifestPath(const QString &root)
{
    return root + QStringLiteral("/Manifest.db");
}

} // namespace

BackupWriter::BackupWriter(QString root, std::optional<BackupPassword> password, BackupDevice device)
    : root_(std::move(root)), password_(std::move(password)), device_(std::move(device))
{
    if (!QDir().mkpath(root_))
        throw std::runtime_error("cannot create " + root_.toStdString());
    for (const char *name : {"Manifest.db", "Manifest.db.plain", "Manifest.plist", "Info.plist", "Status.plist"})
        QFile::remove(root_ + QLatin1Char('/') + QLatin1String(name));
    if (password_) {
        keybagSalt_ = BackupCrypto::randomKey().left(20);
        keybagPasswordSalt_ = BackupCrypto::randomKey().left(20);
        BackupKeybag derivation;
        derivation.salt = keybagSalt_;
        derivation.iterations = password_->rounds;
        derivation.passwordSalt = keybagPasswordSalt_;
        derivation.passwordIterations = password_->slowRounds;
        passwordKey_ = BackupCrypto::passwordKey(password_->password, derivation);
        for (quint32 cls = 1; cls <= kClassCount; ++cls)
            classKeys_.insert(cls, BackupCrypto::randomKey());
    }
    const QString manifest = password_ ? manifestPath(root_) + QStringLiteral(".plain") : manifestPath(root_);
    manifest_ = std::make_unique<SQLite::Database>(manifest.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    manifest_->exec("PRAGMA journal_mode = DELETE");
    manifest_->exec("CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER, "
                    "file BLOB); CREATE INDEX FilesDomainIdx ON Files(domain); "
                    "CREATE INDEX FilesRelativePathIdx ON Files(relativePath); "
                    "CREATE INDEX FilesFlagsIdx ON Files(flags); "
                    "CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB); BEGIN");
    insert_ = std::make_unique<SQLite::Statement>(*manifest_, "INSERT OR REPLACE INTO Files VALUES (?, ?, ?, ?, ?)");
}

BackupWriter::~BackupWriter() = default;

QString BackupWriter::fileIdOf(const QString &domain, const QString &relativePath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((domain + QLatin1Char('-') + relativePath).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
}

QString BackupWriter::addFile(const QString &domain, const QString &relativePath, const QString &source)
{
    const QString fileId = fileIdOf(domain, relativePath);
    const QString folder = root_ + QLatin1Char('/') + fileId.left(2);
    const QString target = folder + QLatin1Char('/') + fileId;
    QFile::remove(target);
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create " + folder.toStdString());
    std::optional<QByteArray> key;
    if (password_) {
        const QByteArray fileKey = BackupCrypto::randomKey();
        if (!BackupCrypto::encryptFile(fileKey, source, target))
            throw std::runtime_error("cannot encrypt " + source.toStdString());
        key = storedKey(kFileClass, wrapped(classKeys_.value(kFileClass), fileKey));
    } else if (!QFile::copy(source, target)) {
        throw std::runtime_error("cannot copy " + source.toStdString());
    }
    listFile(fileId, domain, relativePath, QFileInfo(source).size(), key);
    return fileId;
}

void BackupWriter::listMissingFile(const QString &domain, const QString &relativePath)
{
    std::optional<QByteArray> key;
    if (password_)
        key = storedKey(kFileClass, wrapped(classKeys_.value(kFileClass), BackupCrypto::randomKey()));
    listFile(fileIdOf(domain, relativePath), domain, relativePath, 1, key);
}

void BackupWriter::listFile(const QString &fileId, const QString &domain, const QString &relativePath, qint64 size,
                            const std::optional<QByteArray> &storedKey)
{
    const QByteArray archive = backupFileArchive({.relativePath = relativePath,
                                                  .size = size,
                                                  .protectionClass = kFileClass,
                                                  .lastModified = device_.date.toSecsSinceEpoch(),
                                                  .encryptionKey = storedKey});
    insert_->bind(1, fileId.toStdString());
    insert_->bind(2, domain.toStdString());
    insert_->bind(3, relativePath.toStdString());
    insert_->bind(4, kFileFlag);
    insert_->bind(5, archive.constData(), int(archive.size()));
    insert_->exec();
    insert_->reset();
}

QByteArray BackupWriter::keybag() const
{
    QByteArray bag = record("VERS", bigEndian(3)) + record("TYPE", bigEndian(1)) +
                     record("UUID", QByteArray::fromHex("5a3c6e1f0b2d4c8e9f1a2b3c4d5e6f70")) +
                     record("HMCK", QByteArray(40, '\x42')) + record("WRAP", bigEndian(0)) +
                     record("SALT", keybagSalt_) + record("ITER", bigEndian(password_->rounds)) +
                     record("DPWT", bigEndian(1)) + record("DPIC", bigEndian(password_->slowRounds)) +
                     record("DPSL", keybagPasswordSalt_);
    for (quint32 cls = 1; cls <= kClassCount; ++cls) {
        const bool deviceOnly = cls == kDeviceOnlyClass;
        const QByteArray key = deviceOnly ? QByteArray(40, '\x77') : wrapped(passwordKey_, classKeys_.value(cls));
        bag += record("UUID", QCryptographicHash::hash(QByteArray::number(cls), QCryptographicHash::Md5)) +
               record("CLAS", bigEndian(cls)) + record("WRAP", bigEndian(deviceOnly ? 1 : 3)) +
               record("KTYP", bigEndian(0)) + record("WPKY", key);
    }
    return bag;
}

void BackupWriter::finish()
{
    manifest_->exec("COMMIT");
    insert_.reset();
    manifest_.reset();
    QVariantMap manifest{
        {QStringLiteral("Version"), QStringLiteral("10.0")},
        {QStringLiteral("Date"), device_.date},
        {QStringLiteral("IsEncrypted"), password_.has_value()},
        {QStringLiteral("WasPasscodeSet"), true},
        {QStringLiteral("Applications"), QVariantMap()},
        {QStringLiteral("Lockdown"),
         QVariantMap{{QStringLiteral("DeviceName"), device_.name},
                     {QStringLiteral("ProductVersion"), QStringLiteral("17.4")},
                     {QStringLiteral("UniqueDeviceID"), device_.identifier}}},
    };
    if (password_) {
        const QString plain = manifestPath(root_) + QStringLiteral(".plain");
        const QByteArray manifestKey = BackupCrypto::randomKey();
        if (!BackupCrypto::encryptFile(manifestKey, plain, manifestPath(root_)))
            throw std::runtime_error("cannot encrypt the manifest database");
        QFile::remove(plain);
        manifest.insert(QStringLiteral("BackupKeyBag"), keybag());
        manifest.insert(QStringLiteral("ManifestKey"),
                        storedKey(kManifestClass, wrapped(classKeys_.value(kManifestClass), manifestKey)));
    }
    writeFile(root_ + QStringLiteral("/Manifest.plist"), binaryPlist(manifest));
    writeFile(root_ + QStringLiteral("/Info.plist"),
              binaryPlist({{QStringLiteral("Device Name"), device_.name},
                           {QStringLiteral("Display Name"), device_.name},
                           {QStringLiteral("Last Backup Date"), device_.date},
                           {QStringLiteral("Product Type"), QStringLiteral("iPhone14,5")},
                           {QStringLiteral("Product Version"), QStringLiteral("17.4")},
                           {QStringLiteral("Unique Identifier"), device_.identifier},
                           {QStringLiteral("Target Identifier"), device_.identifier}}));
    writeFile(root_ + QStringLiteral("/Status.plist"),
              binaryPlist({{QStringLiteral("IsFullBackup"), true},
                           {QStringLiteral("Version"), QStringLiteral("3.3")},
                           {QStringLiteral("BackupState"), QStringLiteral("new")},
                           {QStringLiteral("SnapshotState"), QStringLiteral("finished")},
                           {QStringLiteral("Date"), device_.date}}));
}

} // namespace chatdb
