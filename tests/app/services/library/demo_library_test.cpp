#include "app/services/library_test_support.h"
#include "mklibrary/library_generator.h"
#include "app/services/plain_queries.h"
#include "services/library/database_service.h"
#include "services/library/conversation_rows.h"
#include "services/library/fingerprint_reader.h"
#include "services/library/library_search.h"
#include "support/qt_print.h"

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
        }
    }
    static void TearDownTestSuite()
    {
        delete manifest;
        delete database;
        delete folder;
    }

    static ConversationRange rangeOf(const Conversation &conversation)
    {
        return {.key = conversation.handle.id,
                .chatRowId = conversation.chatRowId,
                .isGroup = conversation.handle.isGroup};
    }

    static inline QTemporaryDir *folder = nullptr;
    static inline QString *database = nullptr;
    static inline QHash<qint64, QJsonObject> *manifest = nullptr;
};

TEST_F(DemoLibrary, EveryConversationPagesThroughInBothOrdersAsWritten)
{
    ASSERT_TRUE(manifest);
    const DatabaseService service(*database);
    const auto db = LibraryTest::readOnly(*database);
    const QList<Conversation> conversations = resultOf(service.getConversations());
    ASSERT_GE(conversations.size(), 20);
    QSet<qint64> seen;
    QSet<qint64> listedChats;
    for (const Conversation &conversation : conversations) {
        const ConversationRange range = rangeOf(conversation);
        if (conversation.chatRowId)
            listedChats.insert(*conversation.chatRowId);
        else
            for (qint64 chat : ConversationRows::chatsOf(*db, conversation.handle.id))
                listedChats.insert(chat);
        QList<Message> newest;
        QList<Message> oldest;
        for (int offset = 0;; offset += 200) {
            const QList<Message> page =
                resultOf(service.getMessages(range, {.limit = 200, .offset = offset}, nullptr));
            newest = page + newest;
            if (page.size() < 200)
                break;
        }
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
        EXPECT_EQ(ids, PlainQueries::messageIds(*db, range, false)) << conversation.handle.id.toStdString();
        for (const Message &message : oldest) {
            seen.insert(message.rowid);
            const QJsonObject written = manifest->value(message.rowid);
            const QJsonValue text = written[QStringLiteral("text")];
            EXPECT_EQ(message.text, text.isNull() ? std::nullopt : std::optional(text.toString()))
                << "message " << message.rowid << " "
                << written[QStringLiteral("storage")].toString().toStdString();
        }
    }
    // Only the owner's messages outside every listed chat belong to no conversation:
    // those in a single-member group, and those in no chat at all.
    for (auto message = manifest->cbegin(); message != manifest->cend(); ++message) {
        if (seen.contains(message.key()))
            continue;
        EXPECT_EQ((*message)[QStringLiteral("handle")].toInteger(), 0) << "message " << message.key();
        for (const QJsonValue chat : (*message)[QStringLiteral("chats")].toArray())
            EXPECT_FALSE(listedChats.contains(chat.toInteger())) << "message " << message.key();
    }
}

TEST_F(DemoLibrary, FastFormsMatchThePlainQueries)
{
    const auto db = LibraryTest::readOnly(*database);
    EXPECT_EQ(ConversationListing::readRows(*db), PlainQueries::listingRows(*db));
    EXPECT_EQ(FingerprintReader::query(*db), PlainQueries::fingerprint(*db));
    for (const QString &query :
         {QStringLiteral("the"), QStringLiteral("dinner thanks"), QStringLiteral("zzzz"),
          QStringLiteral("nsdictionary"), QStringLiteral("\"on my way\"")}) {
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
