/*
 * Builds small message databases and address books through ChatDbFixture, then opens the resulting
 * files with read-only connections of its own and compares the stored rows, blobs and files with
 * what was added. Archived texts are decoded with readArchivedString and message summaries with
 * plistXml. The order of insertion matters, because the rows are read back by ROWID and matched to
 * the calls that made them. Each test has its own fixture, so no state passes between tests.
 */
#include "support/chat_db_fixture.h"

#include "tools/archived_string_reader.h"
#include "tools/plist_xml.h"

#include <QFileInfo>
#include <QTimeZone>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace {

// Message dates count nanoseconds, so offsets in seconds are multiplied by this: t + 60 * kSecond
// is one minute after t.
constexpr qint64 kSecond = 1'000'000'000;

QByteArray blobOf(const SQLite::Column &column)
{
    // The constructor copies the bytes, since SQLite's pointer is valid only until the statement
    // steps on or is reset. A NULL column gives an empty array.
    return QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
}

TEST(ChatDbFixture, HoldsExactlyTheRowsATestAdds)
{
    ChatDbFixture library;
    ASSERT_TRUE(library.isValid());
    const qint64 alice = library.addHandle(QStringLiteral("+15555550100"));
    const qint64 bob = library.addHandle(QStringLiteral("bob@example.com"));
    const qint64 direct = library.addChat(QStringLiteral("+15555550100"), {alice});
    const qint64 group = library.addChat(QStringLiteral("chat123"), {alice, bob}, QStringLiteral("Friends"));
    const chatdb::AppleNanos t = appleNanos(QDateTime(QDate(2024, 3, 5), QTime(9, 30), QTimeZone::utc()));

    const qint64 hello =
        library.addMessage(MessageSpec().text(QStringLiteral("hello")).from(alice).at(t).inChat(direct));
    // Only the archived body is given, so the text column must stay NULL; fromMe() must leave
    // handle_id at 0.
    const qint64 archived = library.addMessage(
        MessageSpec().bodyOnly(QStringLiteral("only archived")).fromMe().at(t + kSecond).inChat(group));
    // Two versions, so the summary must hold two "t" entries, and the edit time one minute after t
    // must land in date_edited.
    const qint64 edited = library.addMessage(
        MessageSpec()
            .text(QStringLiteral("see you at 8"))
            .from(bob)
            .at(t + 2 * kSecond)
            .edited({QStringLiteral("see you at 7"), QStringLiteral("see you at 8")}, t + 60 * kSecond)
            .inChat(group));
    // The edit date is set to nullopt explicitly: NULL is expected for it below, unlike the 0 that
    // the edited message has in date_retracted.
    const qint64 unsent = library.addMessage(MessageSpec()
                                                 .text(QStringLiteral("oops"))
                                                 .from(bob)
                                                 .at(t + 3 * kSecond)
                                                 .unsent(t + 90 * kSecond)
                                                 .dateEdited(std::nullopt)
                                                 .inChat(group));
    const AddedAttachment photo =
        library.addAttachment(hello, {QStringLiteral("IMG_0001.jpeg"), QStringLiteral("image/jpeg"),
                                      QByteArray("not really a jpeg")});
    // Without contents only the row is written, and the returned path must lead to no file.
    const AddedAttachment missing =
        library.addAttachment(hello, {QStringLiteral("gone.pdf"), std::nullopt, std::nullopt});

    // The fixture is still open here, so this second connection sees only what has been committed.
    SQLite::Database db(library.databasePath().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM message").getInt(), 4);

    SQLite::Statement rows(db,
                           "SELECT ROWID, text, attributedBody, handle_id, is_from_me, date, date_edited, "
                           "date_retracted FROM message ORDER BY ROWID");
    ASSERT_TRUE(rows.executeStep());
    EXPECT_EQ(rows.getColumn(1).getString(), "hello");
    EXPECT_EQ(readArchivedString(blobOf(rows.getColumn(2)))->text, QStringLiteral("hello"));
    EXPECT_EQ(rows.getColumn(3).getInt64(), alice);
    EXPECT_EQ(rows.getColumn(5).getInt64(), t);
    ASSERT_TRUE(rows.executeStep());
    EXPECT_EQ(rows.getColumn(0).getInt64(), archived);
    EXPECT_TRUE(rows.getColumn(1).isNull());
    EXPECT_EQ(readArchivedString(blobOf(rows.getColumn(2)))->text, QStringLiteral("only archived"));
    EXPECT_EQ(rows.getColumn(3).getInt64(), 0);
    EXPECT_EQ(rows.getColumn(4).getInt(), 1);
    ASSERT_TRUE(rows.executeStep());
    EXPECT_EQ(rows.getColumn(6).getInt64(), t + 60 * kSecond);
    EXPECT_EQ(rows.getColumn(7).getInt64(), 0);
    // The unsent message was given a text, yet both the text and the archived body must be NULL.
    ASSERT_TRUE(rows.executeStep());
    EXPECT_TRUE(rows.getColumn(1).isNull());
    EXPECT_TRUE(rows.getColumn(2).isNull());
    EXPECT_TRUE(rows.getColumn(6).isNull());
    EXPECT_EQ(rows.getColumn(7).getInt64(), t + 90 * kSecond);

    SQLite::Statement summary(db, "SELECT message_summary_info FROM message WHERE ROWID = ?");
    summary.bind(1, static_cast<int64_t>(edited));
    ASSERT_TRUE(summary.executeStep());
    EXPECT_EQ(plistXml(blobOf(summary.getColumn(0))).count(QStringLiteral("<key>t</key>")), 2);
    // SQLite refuses to bind a statement that has been stepped and not reset.
    summary.reset();
    summary.bind(1, static_cast<int64_t>(unsent));
    ASSERT_TRUE(summary.executeStep());
    EXPECT_TRUE(plistXml(blobOf(summary.getColumn(0))).contains(QStringLiteral("<key>rp</key>")));

    // One handle in the direct chat plus two in the group.
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM chat_handle_join").getInt(), 3);
    EXPECT_EQ(db.execAndGet("SELECT group_concat(chat_id) FROM chat_message_join WHERE message_id = " +
                            std::to_string(hello))
                  .getString(),
              std::to_string(direct));
    EXPECT_EQ(db.execAndGet("SELECT style FROM chat WHERE ROWID = " + std::to_string(group)).getInt(), 43);

    // Stored names resolve against the database's folder as "~/Library/Messages/…".
    EXPECT_EQ(photo.path, library.messagesFolder() + u'/' + photo.storedFilename.mid(19));
    // The 19 characters cut off above are exactly "~/Library/Messages/", so the rest of the stored
    // name hangs directly under the messages folder.
    EXPECT_TRUE(QFileInfo(photo.path).isFile());
    EXPECT_FALSE(QFileInfo::exists(missing.path));
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM message_attachment_join WHERE message_id = " +
                            std::to_string(hello))
                  .getInt(),
              2);
}

TEST(ChatDbFixture, TriggerKeepsTheJoinDateAndWalRowsOutliveTheWriter)
{
    ChatDbFixture library;
    const qint64 alice = library.addHandle(QStringLiteral("alice@example.com"));
    const qint64 chat = library.addChat(QStringLiteral("alice@example.com"), {alice});
    const qint64 first =
        library.addMessage(MessageSpec().text(QStringLiteral("one")).from(alice).at(100).inChat(chat));
    // The join table has a single row at this point, so the query without a WHERE is unambiguous:
    // its date must go from 100 to 500 with the message's.
    library.database().exec("UPDATE message SET date = 500 WHERE ROWID = " + std::to_string(first));
    EXPECT_EQ(library.database().execAndGet("SELECT message_date FROM chat_message_join").getInt64(), 500);

    library.useWal(true);
    library.addMessage(MessageSpec().text(QStringLiteral("two")).from(alice).at(600).inChat(chat));
    library.close();
    // SQLite normally checkpoints and deletes the -wal when the last connection closes, so close()
    // has to leave it behind for the new connection to read.
    EXPECT_GT(QFileInfo(library.databasePath() + QStringLiteral("-wal")).size(), 0);
    SQLite::Database db(library.databasePath().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM message").getInt(), 2);
}

TEST(ChatDbFixture, WritesAddressBooksIntoTheFolderAndItsSources)
{
    ChatDbFixture library;
    chatdb::AddressCard card;
    card.firstName = QStringLiteral("Dana");
    card.phones = {QStringLiteral("+1 312 555 0188")};
    library.addAddressBook({card});
    // The same card goes into two databases: with a source name the file lies under Sources in a
    // folder of that name, without one at the top.
    library.addAddressBook({card}, QStringLiteral("0A1B"));
    for (const QString &file :
         {library.addressBookFolder() + QStringLiteral("/AddressBook-v22.abcddb"),
          library.addressBookFolder() + QStringLiteral("/Sources/0A1B/AddressBook-v22.abcddb")}) {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
        // An inner join: if the phone's owner matched no record there would be no row, and
        // execAndGet would throw.
        EXPECT_EQ(db.execAndGet("SELECT r.ZFIRSTNAME || ' ' || p.ZFULLNUMBER FROM ZABCDRECORD r "
                                "JOIN ZABCDPHONENUMBER p ON p.ZOWNER = r.Z_PK")
                      .getString(),
                  "Dana +1 312 555 0188");
    }
}

} // namespace
