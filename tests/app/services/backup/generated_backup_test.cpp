/*
 * Generates one plain and one password-protected backup, once for the whole suite, then checks
 * both on disk. The plain test goes from the manifest rows to the stored files, recomputing each
 * file name from domain and path, and then opens the message database itself. The encrypted test
 * first has to derive keys from the password through the keybag before it can decrypt the manifest
 * and list its rows. Both tests share the same folder and only read from it, so they can run in
 * any order.
 */
#include "services/backup/backup_crypto.h"
#include "services/backup/backup_keybag.h"
#include "services/backup/backup_plist.h"

#include "mklibrary/backup_output.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace {

// The generated backups checked against what is published about the format, so that the
// generator and the reader cannot agree on a mistake unnoticed.
class GeneratedBackup : public ::testing::Test {
protected:
    // The two round counts differ so that the encrypted test notices if they are swapped:
    // slowRounds 30 has to come back as passwordIterations and rounds 20 as iterations. The
    // password "pw" is needed again there to unlock the keybag.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        mklibrary::GeneratorOptions options;
        options.messages = 300;
        options.attachments = 12;
        options.outDir = folder->filePath("plain");
        mklibrary::generateBackup(options, std::nullopt);
        options.outDir = folder->filePath("encrypted");
        mklibrary::generateBackup(options, chatdb::BackupPassword{.password = "pw", .slowRounds = 30, .rounds = 20});
    }
    static void TearDownTestSuite() { delete folder; }

    // Owned by the suite: deleting it also removes both backups from disk.
    static inline QTemporaryDir *folder = nullptr;
};

struct Row {
    QString fileId;
    QString domain;
    QString relativePath;
    QByteArray file;
};

QList<Row> rowsOf(const QString &manifest)
{
    QList<Row> rows;
    SQLite::Database db(manifest.toStdString(), SQLite::OPEN_READONLY);
    // Each row returned here must have a file on disk, because both tests look one up for every
    // row. The column order has to match the indexes read below and the field order of Row.
    SQLite::Statement row(db, "SELECT fileID, domain, relativePath, file FROM Files WHERE flags = 1");
    while (row.executeStep()) {
        // The blob pointer belongs to the statement and is valid only until the next step, so the
        // bytes are copied into the QByteArray within this iteration.
        const SQLite::Column file = row.getColumn(3);
        rows.append({QString::fromStdString(row.getColumn(0).getString()),
                     QString::fromStdString(row.getColumn(1).getString()),
                     QString::fromStdString(row.getColumn(2).getString()),
                     QByteArray(static_cast<const char *>(file.getBlob()), file.getBytes())});
    }
    return rows;
}

TEST_F(GeneratedBackup, PlainFilesLieUnderTheSha1OfDomainAndPath)
{
    const QString root = folder->filePath("plain");
    const QList<Row> rows = rowsOf(root + "/Manifest.db");
    // Without a minimum number of rows the loop below could pass by checking nothing.
    ASSERT_GT(rows.size(), 5);
    bool sawMessages = false;
    int attachments = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.relativePath.toStdString());
        // The hash is taken over the UTF-8 text "domain-path" and written as lower-case hex;
        // "HomeDomain-Library/SMS/sms.db" gives the 3d0d7e5f... name looked for below.
        EXPECT_EQ(row.fileId, QCryptographicHash::hash((row.domain + "-" + row.relativePath).toUtf8(),
                                                       QCryptographicHash::Sha1)
                                  .toHex());
        // Files are spread over subfolders named by the first two hex digits, as in 3d/3d0d7e5f...
        const QFileInfo file(root + "/" + row.fileId.left(2) + "/" + row.fileId);
        ASSERT_TRUE(file.isFile());
        const auto record = BackupPlist::fileRecord(row.file);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->size, file.size());
        EXPECT_FALSE(record->encryptionKey);
        sawMessages |= row.fileId == "3d0d7e5fb2ce288813306e4d4636395e047a3d28";
        if (row.domain == "MediaDomain") {
            EXPECT_TRUE(row.relativePath.startsWith("Library/SMS/Attachments/") ||
                        row.relativePath.startsWith("Library/SMS/StickerCache/"));
            ++attachments;
        }
    }
    EXPECT_TRUE(sawMessages) << "sms.db under its published fileID";
    EXPECT_GT(attachments, 0);

    SQLite::Database sms((root + "/3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28").toStdString(),
                         SQLite::OPEN_READONLY);
    // The database stores these paths with a leading "~/", which the manifest's relative paths
    // lack. A NULL filename is not counted, since NOT LIKE on NULL is not true.
    EXPECT_EQ(sms.execAndGet("SELECT count(*) FROM attachment WHERE filename NOT LIKE '~/Library/SMS/Attachments/%' "
                             "AND filename NOT LIKE '~/Library/SMS/StickerCache/%'")
                  .getInt64(),
              0);
    // WAL mode is recorded in the database file itself, so a file left in that mode would report
    // "wal" here.
    EXPECT_EQ(sms.execAndGet("PRAGMA journal_mode").getString(), "delete") << "one file, no -wal beside it";

    const auto info = BackupPlist::read(root + "/Info.plist");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text("Device Name"), "Alex's iPhone");
    EXPECT_EQ(info->date("Last Backup Date"), QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(BackupPlist::read(root + "/Manifest.plist")->boolean("IsEncrypted"), false);
}

TEST_F(GeneratedBackup, EncryptedFilesFollowTheKeybagChain)
{
    const QString root = folder->filePath("encrypted");
    QFile manifestDb(root + "/Manifest.db");
    ASSERT_TRUE(manifestDb.open(QIODevice::ReadOnly));
    // Peeking leaves the read position alone. An SQLite file in the clear would begin with this
    // text.
    EXPECT_FALSE(manifestDb.peek(16).startsWith("SQLite format 3"));
    EXPECT_EQ(manifestDb.size() % 16, 0);

    const auto manifest = BackupPlist::read(root + "/Manifest.plist");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->boolean("IsEncrypted"), true);
    BackupKeybag::Fault fault = BackupKeybag::Fault::none;
    const auto keybag = BackupKeybag::parse(manifest->data("BackupKeyBag").value_or(""), &fault);
    ASSERT_TRUE(keybag) << int(fault);
    EXPECT_EQ(keybag->iterations, 20u);
    EXPECT_EQ(keybag->passwordIterations, 30u);
    // The password yields a password key, that key unwraps the class keys, and a class key in turn
    // unwraps the key of a single file.
    const auto classKeys = BackupCrypto::classKeys(*keybag, BackupCrypto::passwordKey("pw", *keybag));
    ASSERT_TRUE(classKeys);
    // ManifestKey: class 4 (little endian) and a 32-byte key wrapped into 40 bytes.
    const QByteArray manifestKey = manifest->data("ManifestKey").value_or("");
    // The 44 bytes are 4 for the class and 40 for the wrapped key, as key wrapping adds 8 bytes to
    // 32. This must stop the test on a short value, because the next line reads four bytes through
    // a raw pointer.
    ASSERT_EQ(manifestKey.size(), 44);
    EXPECT_EQ(qFromLittleEndian<quint32>(manifestKey.constData()), 4u);
    const auto key = BackupCrypto::fileKey(manifestKey, *classKeys);
    ASSERT_TRUE(key);
    QTemporaryDir plain;
    const QString decrypted = plain.filePath("Manifest.db");
    ASSERT_TRUE(BackupCrypto::decryptFile(*key, manifestDb.fileName(), decrypted, std::nullopt));

    // Reading rows through SQLite also proves the decryption, since a wrong key would not leave a
    // readable database.
    const QList<Row> rows = rowsOf(decrypted);
    ASSERT_GT(rows.size(), 5);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.relativePath.toStdString());
        const auto record = BackupPlist::fileRecord(row.file);
        ASSERT_TRUE(record && record->encryptionKey);
        EXPECT_EQ(record->encryptionKey->size(), 44);
        // AES-CBC with PKCS#7 padding: always at least one byte more, up to whole blocks.
        const QFileInfo file(root + "/" + row.fileId.left(2) + "/" + row.fileId);
        // The record holds the size before encryption. 100 bytes become (6 + 1) * 16 = 112, and 96
        // bytes also become 112, because a full last block still gets a whole block of padding.
        EXPECT_EQ(file.size(), (record->size / 16 + 1) * 16);
    }
}

} // namespace
