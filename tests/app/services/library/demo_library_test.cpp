/*
 * Generates a demo library once, along with a JSON manifest of what was written, and checks that
 * the library reading code gives the same content back. The first test pages through each
 * conversation in both orders and accounts for each manifest row that no conversation shows. The
 * second turns special rows into display text and compares it with the wording the manifest
 * expects. The third holds the listing, fingerprint and search code to the results of the plain
 * queries. The tests share the generated files and the parsed manifest through static pointers,
 * which they read without changing.
 */
#include "app/services/library_test_support.h"
#include "app/services/plain_queries.h"
#include "mklibrary/library_generator.h"
#include "models/message_wording.h"
#include "services/library/contact_lookup_service.h"
#include "services/library/database_service.h"
#include "services/library/conversation_rows.h"
#include "services/library/fingerprint_reader.h"
#include "services/library/library_search.h"
#include "services/library/sql_values.h"
#include "support/qt_print.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

using LibraryTest::resultOf;

namespace {

// The demo library as the generator writes it, with the manifest of what it wrote.
class DemoLibrary : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite, so the library is generated a
    // single time. If the manifest cannot be opened, manifest and kinds stay null, and the tests
    // that use them stop at their opening ASSERT_TRUE instead of dereferencing null.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        mklibrary::GeneratorOptions options;
        options.outDir = folder->path();
        const mklibrary::GeneratorResult result = mklibrary::generateLibrary(options);
        database = new QString(result.database);
        QFile file(result.manifest);
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonArray messages =
                QJsonDocument::fromJson(file.readAll())[QStringLiteral("messages")].toArray();
            manifest = new QHash<qint64, QJsonObject>;
            for (const QJsonValue &message : messages)
                manifest->insert(message[QStringLiteral("rowid")].toInteger(), message.toObject());
            // The first readAll left the file at its end, so a second one would return nothing.
            // The comma expression rewinds to the start and then yields the bytes read again.
            kinds = new QJsonArray(QJsonDocument::fromJson((file.seek(0), file.readAll()))[QStringLiteral("kinds")].toArray());
        }
    }
    // Runs once after the last test. Deleting a pointer that setup left null does nothing.
    // Deleting the QTemporaryDir also removes the generated files from disk.
    static void TearDownTestSuite()
    {
        delete kinds;
        delete manifest;
        delete database;
        delete folder;
    }

    // Builds the range that the service and the plain queries both take, so the two are asked
    // about the same conversation. chatRowId may be empty, in which case the key is what
    // identifies the conversation.
    static ConversationRange rangeOf(const Conversation &conversation)
    {
        return {.key = conversation.handle.id,
                .chatRowId = conversation.chatRowId,
                .isGroup = conversation.handle.isGroup};
    }

    static inline QTemporaryDir *folder = nullptr;
    static inline QString *database = nullptr;
    static inline QHash<qint64, QJsonObject> *manifest = nullptr;
    static inline QJsonArray *kinds = nullptr;
};

TEST_F(DemoLibrary, EveryConversationPagesThroughInBothOrdersAsWritten)
{
    ASSERT_TRUE(manifest);
    const DatabaseService service(*database);
    const auto db = LibraryTest::readOnly(*database);
    const QList<Conversation> conversations = resultOf(service.getConversations());
    // Guards against an almost empty listing, with which the loops below would pass while checking
    // next to nothing.
    ASSERT_GE(conversations.size(), 20);
    QSet<qint64> seen;
    QSet<qint64> listedChats;
    for (const Conversation &conversation : conversations) {
        const ConversationRange range = rangeOf(conversation);
        // A conversation without a chat row of its own covers all the chats that chatsOf finds for
        // its handle, so each of them counts as listed.
        if (conversation.chatRowId)
            listedChats.insert(*conversation.chatRowId);
        else
            for (qint64 chat : ConversationRows::chatsOf(*db, conversation.handle.id))
                listedChats.insert(chat);
        QList<Message> newest;
        QList<Message> oldest;
        // Pages are fetched from the newest end, and each later page holds older messages, so it
        // goes in front of what is already collected. A page shorter than 200 ends the loop: 450
        // messages arrive as 200, 200 and 50, while exactly 400 take a third, empty page to stop.
        for (int offset = 0;; offset += 200) {
            const QList<Message> page =
                resultOf(service.getMessages(range, {.limit = 200, .offset = offset}, nullptr));
            newest = page + newest;
            if (page.size() < 200)
                break;
        }
        // The same walk from the oldest end, where later pages are newer and are appended. Both
        // walks must build the same list, so a row repeated or dropped at a page boundary in only
        // one of them shows up as a difference.
        for (int offset = 0;; offset += 200) {
            const QList<Message> page = resultOf(
                service.getMessages(range, {.limit = 200, .offset = offset, .newestFirst = false}, nullptr));
            oldest += page;
            if (page.size() < 200)
                break;
        }
        EXPECT_EQ(newest, oldest) << conversation.handle.id.toStdString();
        QList<qint64> ids;
        for (const Message &message : oldest)
            ids.append(message.rowid);
        // Compares ids in order with the plain query, which catches a mistake that both paging
        // directions share.
        EXPECT_EQ(ids, PlainQueries::messageIds(*db, range, false)) << conversation.handle.id.toStdString();
        for (const Message &message : oldest) {
            // Recorded before the app message skip below, so those rows still count as belonging
            // to a conversation.
            seen.insert(message.rowid);
            if (message.kind == MessageKind::AppMessage)
                continue; // only the object replacement character is stored: its card is shown
            const QJsonObject written = manifest->value(message.rowid);
            const QJsonValue text = written[QStringLiteral("text")];
            // A null text in the manifest must come back as no text at all, which is distinct from
            // an empty string.
            EXPECT_EQ(message.text, text.isNull() ? std::nullopt : std::optional(text.toString()))
                << "message " << message.rowid << " "
                << written[QStringLiteral("storage")].toString().toStdString();
        }
    }
    // Only the owner's messages outside every listed chat belong to no conversation:
    // those in a single-member group, and those in no chat at all. Reactions, stickers
    // and votes are shown on their messages instead.
    SQLite::Statement foldedRows(
        *db, "SELECT ROWID FROM message WHERE associated_message_type != 0 AND associated_message_guid IS NOT NULL");
    const QList<qint64> folded = LibrarySql::intColumn(foldedRows);
    // Folded rows are counted as seen, so the loop below does not demand that they be the owner's
    // messages outside the listed chats.
    seen.unite(QSet<qint64>(folded.cbegin(), folded.cend()));
    for (auto message = manifest->cbegin(); message != manifest->cend(); ++message) {
        if (seen.contains(message.key()))
            continue;
        EXPECT_EQ((*message)[QStringLiteral("handle")].toInteger(), 0) << "message " << message.key();
        for (const QJsonValue chat : (*message)[QStringLiteral("chats")].toArray())
            EXPECT_FALSE(listedChats.contains(chat.toInteger())) << "message " << message.key();
    }
}

// Every row of a new kind reads in the window's and the exports' words as the generator
// wrote it: reactions on their messages, replies, group events, app cards, effects,
// services, voice messages, photos sent together.
TEST_F(DemoLibrary, EveryKindOfRowReadsAsWritten)
{
    ASSERT_TRUE(kinds);
    // Named from the library's own address books, as the generator names them.
    ContactLookupService contacts;
    contacts.setLibraryPath(*database);
    const QFuture<void> loaded = contacts.load();
    // Events are processed while waiting, so work the load posts to this thread can run. The extra
    // call after the loop delivers what was posted just as the load finished.
    while (!loaded.isFinished())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const DatabaseService service(*database);
    QHash<qint64, Message> shown;
    for (const Conversation &conversation : resultOf(service.getConversations())) {
        for (const Message &message : resultOf(service.getAllMessages(rangeOf(conversation), false, &contacts)))
            shown.insert(message.rowid, message);
    }
    QSet<QString> checked;
    for (const QJsonValue &entry : std::as_const(*kinds)) {
        const QString kind = entry[QStringLiteral("kind")].toString();
        const qint64 rowid = entry[QStringLiteral("rowid")].toInteger();
        const QString expected = entry[QStringLiteral("expected")].toString();
        if (QStringList{"reaction", "sticker", "vote", "removal"}.contains(kind)) {
            EXPECT_FALSE(shown.contains(rowid)) << kind.toStdString() << " " << rowid;
            continue;
        }
        if (!shown.contains(rowid)) {
            // Only the owner's messages outside every listed chat are in no conversation.
            EXPECT_EQ(manifest->value(rowid)[QStringLiteral("handle")].toInteger(), 0) << kind.toStdString() << " " << rowid;
            continue;
        }
        const Message &message = shown.value(rowid);
        // Stays empty when the message lacks the reply, app, effect or voice part its kind calls
        // for, so the comparison below fails against any non-empty expected text.
        QString read;
        if (kind == QLatin1String("reactions"))
            read = MessageWording::reactionsLine(message.reactions);
        else if (kind == QLatin1String("reply"))
            read = message.replyTo ? MessageWording::replyLine(*message.replyTo) : QString();
        else if (kind == QLatin1String("groupEvent"))
            read = MessageWording::groupEventText(message);
        else if (kind == QLatin1String("appMessage"))
            read = message.app ? MessageWording::appCardText(*message.app) : QString();
        else if (kind == QLatin1String("effect"))
            read = message.effect ? MessageWording::effectNote(*message.effect) : QString();
        else if (kind == QLatin1String("service"))
            read = MessageWording::serviceMark(message.service, QStringLiteral("iMessage"));
        else if (kind == QLatin1String("voice"))
            read = message.isVoice ? MessageWording::voiceLabel(std::nullopt) : QString();
        else if (kind == QLatin1String("attachments"))
            read = QString::number(message.attachments.size());
        else
            ADD_FAILURE() << "a kind this test does not know: " << kind.toStdString();
        EXPECT_EQ(read.toStdString(), expected.toStdString()) << kind.toStdString() << " " << rowid;
        checked.insert(kind);
    }
    // One for each kind handled in the chain above, from reactions to attachments. Skipped rows
    // are not recorded, so a kind whose rows were all skipped would leave 7 and fail here.
    EXPECT_EQ(checked.size(), 8) << QStringList(checked.cbegin(), checked.cend()).join(u' ').toStdString();
}

TEST_F(DemoLibrary, FastFormsMatchThePlainQueries)
{
    const auto db = LibraryTest::readOnly(*database);
    EXPECT_EQ(ConversationListing::readRows(*db), PlainQueries::listingRows(*db));
    EXPECT_EQ(FingerprintReader::query(*db), PlainQueries::fingerprint(*db));
    for (const QString &query :
         {QStringLiteral("the"), QStringLiteral("dinner thanks"), QStringLiteral("zzzz"),
          QStringLiteral("nsdictionary"), QStringLiteral("\"on my way\"")}) {
        // The plain search takes no window, so matching it at both 100 and 20000 shows that the
        // window size does not change the hits or their order.
        for (qint64 window : {100, 20000}) {
            QList<PlainQueries::Hit> hits;
            for (const SearchResult &hit : LibrarySearch::searchMessages(*db, SearchQuery::parse(query), {}, false, window))
                hits.append(
                    {hit.rowid, hit.conversationId, hit.chatDisplayName, hit.text, hit.attachmentInfo});
            EXPECT_EQ(hits, PlainQueries::search(*db, query, {}, false)) << query.toStdString();
        }
    }
}

} // namespace
