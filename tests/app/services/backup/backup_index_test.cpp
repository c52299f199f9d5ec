// The attachment index of a phone backup. The backup is read from a private copy whose
// path is new at every opening, so a plain backup's index must be found by the backup
// itself; an encrypted one's holds text read from decrypted files and must go with them.
#include "services/backup/backup_library.h"
#include "services/index/attachment_indexer.h"
#include "services/library/database_service.h"

#include "app/services/backup/backup_fixture.h"
#include "app/services/index_fixture.h"
#include "app/services/library_test_support.h"
#include "chatdb/backup_writer.h"
#include "support/chat_db_fixture.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QByteArray kPassword = "correct horse";
const QByteArray kSign = "a photo of a sign";
const QString kSignText = QStringLiteral("harbour lighthouse");

class BackupIndexTest : public IndexFixture {
protected:
    void SetUp() override
    {
        IndexFixture::SetUp();
        ChatDbFixture library;
        const qint64 alice = library.addHandle("+15555550100");
        const qint64 chat = library.addChat("+15555550100", {alice});
        message = library.addMessage(MessageSpec().text("look").from(alice).inChat(chat));
        const AddedAttachment sign = library.addAttachment(
            message, LibraryTest::attachment(QStringLiteral("sign.png"), QStringLiteral("image/png"), kSign));
        library.database().exec("UPDATE attachment SET filename = replace(filename, '~/Library/Messages/', "
                                "'~/Library/SMS/')");
        library.close();
        const QString phonePath = QString(sign.storedFilename).replace("~/Library/Messages/", "Library/SMS/");
        for (const bool encrypted : {false, true}) {
            chatdb::BackupWriter backup(backups.filePath(encrypted ? "encrypted" : "plain"),
                                        encrypted ? std::optional(chatdb::BackupPassword{
                                                        .password = kPassword, .slowRounds = 20, .rounds = 10})
                                                  : std::nullopt);
            backup.addFile("HomeDomain", "Library/SMS/sms.db", library.databasePath());
            backup.addFile("MediaDomain", phonePath, sign.path);
            backup.finish();
        }
    }

    std::shared_ptr<BackupLibrary> open(const char *name, const std::optional<QByteArray> &password)
    {
        const BackupLibrary::Opened opened = BackupLibrary::open(backups.filePath(name), password);
        EXPECT_TRUE(opened.library) << opened.message.toStdString();
        return opened.library;
    }

    // One indexing run of the backup's attachments, as the window makes it; the reader
    // gives the sign's text only for the sign's bytes at the path it is given.
    void indexOnce(const BackupLibrary &library)
    {
        const DatabaseService service(library.databasePath());
        index.forDatabase(library.databasePath());
        const AttachmentIndexer indexer(
            [service] { return service.listAttachments(); }, index,
            [this](const QString &path) {
                read.append(path);
                QFile file(path);
                const bool sign = file.open(QIODevice::ReadOnly) && file.readAll() == kSign;
                return QtFuture::makeReadyFuture(
                    sign ? AttachmentReadOutcome::readText({kSignText, AttachmentTextSource::imageOcr, 0.9})
                         : AttachmentReadOutcome::of(AttachmentReadKind::couldNotOpen));
            });
        EXPECT_TRUE(await(indexer.run({}, {}, {})).completed);
    }

    // The sign as the index hands it to an export.
    ExportedAttachment stored()
    {
        const QList<ExportedAttachment> rows = await(index.attachmentsForMessages({message}));
        EXPECT_EQ(rows.size(), 1);
        return rows.value(0);
    }

    QTemporaryDir backups;
    qint64 message = 0;
    QStringList read;
};

} // namespace

TEST_F(BackupIndexTest, APlainBackupsIndexIsFoundAgainAtTheNextOpening)
{
    QString indexFile;
    {
        const auto library = open("plain", std::nullopt);
        ASSERT_TRUE(library);
        indexOnce(*library);
        ASSERT_EQ(read.size(), 1);
        indexFile = index.path();
        EXPECT_TRUE(indexFile.startsWith(folder.path() + "/")) << "kept in the data folder";
    }
    const auto library = open("plain", std::nullopt);
    ASSERT_TRUE(library);
    indexOnce(*library);
    EXPECT_EQ(index.path(), indexFile);
    EXPECT_EQ(read.size(), 1) << "nothing is read again";
    const ExportedAttachment sign = stored();
    EXPECT_EQ(sign.text, kSignText);
    // The row points at this opening's copy, not the last one's (which has gone).
    EXPECT_TRUE(sign.path.startsWith(QFileInfo(library->databasePath()).absolutePath() + "/Attachments/"))
        << sign.path.toStdString();
    EXPECT_TRUE(QFileInfo(sign.path).isFile());
}

TEST_F(BackupIndexTest, AnEncryptedBackupsIndexGoesWithItsDecryptedFiles)
{
    QString privateFolder;
    {
        const auto library = open("encrypted", kPassword);
        ASSERT_TRUE(library);
        privateFolder = QDir::cleanPath(library->databasePath() + "/../../..");
        indexOnce(*library);
        EXPECT_EQ(stored().text, kSignText);
        EXPECT_TRUE(index.path().startsWith(privateFolder + "/")) << index.path().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(privateFolder));
    EXPECT_EQ(BackupFixture::snapshot(folder.path()), QStringList()) << "nothing in the data folder";
    // Work still queued when the backup closed must not make the folder again.
    EXPECT_FALSE(errorOf(index.progress()).empty());
    EXPECT_FALSE(QFileInfo::exists(privateFolder));
}
