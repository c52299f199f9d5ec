/*
 * Checks which attachment rows the library listing returns, and under which message, by building
 * one small library and listing it twice. The fixture stays open between the two listings, so a
 * message can be retracted while the service exists and the second call must show the change.
 */
#include "app/services/library_test_support.h"
#include "services/library/database_service.h"
#include "support/qt_print.h"

#include <QFileInfo>

using LibraryTest::at;
using LibraryTest::attachment;
using LibraryTest::resultOf;

namespace {

// Five cases share one library: a file on two messages, a file that is gone, a row without a file
// name, a file on an unsent message, and a shared file whose first message is unsent later.
TEST(AttachmentListing, ListsEachFileOnceUnderItsLowestMessageThatIsNotUnsent)
{
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    QList<qint64> messages;
    for (int i = 0; i < 4; ++i)
        messages.append(
            fixture.addMessage(MessageSpec().textOnly(QStringLiteral("m")).from(ann).at(at(i + 1))));
    // Attached to the later message first and to the earlier one afterwards, so the expected
    // messages[1] can't come from the order of the joins.
    const AddedAttachment shared = fixture.addAttachment(
        messages[2], attachment(QStringLiteral("shared.png"), QStringLiteral("image/png"), "png!"));
    fixture.attach(messages[1], shared.rowId);
    const AddedAttachment missing =
        fixture.addAttachment(messages[0], attachment(QStringLiteral("gone.pdf"), std::nullopt));
    // A row without a file name has no path to list and is left out, while the missing file above
    // has one and stays.
    AttachmentSpec nameless = attachment(QStringLiteral("x.bin"), std::nullopt);
    nameless.withFilename = false;
    fixture.addAttachment(messages[0], nameless);
    fixture.addAttachment(messages[3],
                          attachment(QStringLiteral("unsent.jpg"), QStringLiteral("image/jpeg"), "x"));
    // Any date other than 0 marks the message as unsent here, and its only attachment drops out
    // with it.
    fixture.database().exec("UPDATE message SET date_retracted = 5 WHERE ROWID = " +
                            std::to_string(messages[3]));

    const DatabaseService service(fixture.databasePath());
    QList<AttachmentRecord> records = resultOf(service.listAttachments());
    ASSERT_EQ(records.size(), 2);
    const QFileInfo file(shared.path);
    // The size is that of the four bytes "png!", and the time is the file's own in milliseconds.
    EXPECT_EQ(records[0], (AttachmentRecord{.attachmentRowId = shared.rowId,
                                            .messageRowId = messages[1],
                                            .path = shared.path,
                                            .mimeType = QStringLiteral("image/png"),
                                            .size = 4,
                                            .mtime = file.lastModified().toMSecsSinceEpoch()}));
    // Without a file on disk the record keeps its path but has neither size nor time, which is not
    // the same as a size of 0.
    EXPECT_EQ(records[1], (AttachmentRecord{.attachmentRowId = missing.rowId,
                                            .messageRowId = messages[0],
                                            .path = missing.path,
                                            .mimeType = std::nullopt,
                                            .size = std::nullopt,
                                            .mtime = std::nullopt}));
    EXPECT_TRUE(missing.path.startsWith(fixture.messagesFolder())) << "resolved in the library's own folder";

    // Once its lower message is unsent, the shared file moves to the next one.
    fixture.database().exec("UPDATE message SET date_retracted = 9 WHERE ROWID = " +
                            std::to_string(messages[1]));
    // messages[1] and messages[3] are now unsent, so messages[2] is the lowest one left that holds
    // the file.
    records = resultOf(service.listAttachments());
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records[0].messageRowId, messages[2]);
}

} // namespace
