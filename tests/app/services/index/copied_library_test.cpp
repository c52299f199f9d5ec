// A library copied outside the home folder keeps its attachments beside its chat.db:
// the listing, the index and an export's lookup must all find them there.
#include "app/services/index_fixture.h"
#include "app/services/library_test_support.h"
#include "services/library/database_service.h"
#include "support/qt_print.h"
#include "support/scoped_env.h"

using LibraryTest::attachment;
using LibraryTest::resultOf;

namespace {

using CopiedLibraryTest = IndexFixture;

} // namespace

TEST_F(CopiedLibraryTest, AttachmentsAreFoundBesideItsDatabase)
{
    QTemporaryDir otherHome;
    const ScopedEnv home("HOME", otherHome.path().toUtf8());
    ChatDbFixture library(QStringLiteral("Backup/Messages"));
    const qint64 ann = library.addHandle(QStringLiteral("ann@x.org"));
    const qint64 message =
        library.addMessage(MessageSpec().textOnly(QStringLiteral("look")).from(ann).at(LibraryTest::at(1)));
    const AddedAttachment photo =
        library.addAttachment(message, attachment(QStringLiteral("photo.png"), QStringLiteral("image/png"), "png!"));
    ASSERT_TRUE(photo.path.startsWith(library.root() + QStringLiteral("/Backup/Messages/Attachments/")));
    ASSERT_TRUE(QFileInfo::exists(photo.path));
    const DatabaseService service(library.databasePath());

    // The listing the index is synchronised from.
    const QList<AttachmentRecord> listing = resultOf(service.listAttachments());
    ASSERT_EQ(listing.size(), 1);
    EXPECT_EQ(listing[0].path, photo.path);
    EXPECT_EQ(listing[0].size, 4);

    // The index rows the reader, the attachments dialog and the exports use.
    index.forDatabase(library.databasePath());
    await(index.sync(listing));
    const QList<ExportedAttachment> exported = await(index.attachmentsForMessages({message}));
    ASSERT_EQ(exported.size(), 1);
    EXPECT_EQ(exported[0].path, photo.path);

    // The message as the views and the export writers get it.
    const QList<Message> page = resultOf(service.getMessages(
        {.key = QStringLiteral("ann@x.org")}, {.limit = 10, .offset = 0, .newestFirst = false}, nullptr));
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page[0].attachmentPath, photo.path);
}
