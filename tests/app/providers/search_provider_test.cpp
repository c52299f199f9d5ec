#include "providers/search_provider.h"

#include "provider_support.h"
#include "support/chat_db_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QDateTime kStart(QDate(2024, 3, 1), QTime(10, 0));

QList<qint64> rowIds(const QList<SearchResult> &hits)
{
    QList<qint64> ids;
    for (const SearchResult &hit : hits)
        ids.append(hit.rowid);
    return ids;
}

class SearchProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.database().exec("BEGIN");
        const qint64 alice = fixture.addHandle("alice@example.com");
        const qint64 bob = fixture.addHandle("bob@example.com");
        const qint64 cara = fixture.addHandle("cara@example.com");
        textHit = fixture.addMessage(MessageSpec().textOnly("the alpha plan").from(alice).at(kStart));
        aliceFile =
            fixture.addMessage(MessageSpec().textOnly("see attached").from(alice).at(kStart.addDays(1)));
        bobFile = fixture.addMessage(MessageSpec().textOnly("here").from(bob).at(kStart.addDays(20)));
        for (int i = 0; i < 210; ++i)
            fixture.addMessage(
                MessageSpec().textOnly(QStringLiteral("many %1").arg(i)).from(cara).at(kStart.addSecs(i)));
        for (int i = 0; i < 199; ++i)
            fixture.addMessage(
                MessageSpec().textOnly(QStringLiteral("few %1").arg(i)).from(cara).at(kStart.addSecs(i)));
        fixture.addAttachment(aliceFile,
                              {.fileName = "plan.pdf", .mimeType = "application/pdf", .contents = "x"});
        fixture.database().exec("COMMIT");

        DiagnosticsLog::reset();
        library = std::make_shared<GatedLibrary>(fixture.databasePath());
        // One PDF whose text holds "alpha", sent in all three messages.
        file.snippet = "alpha budget";
        file.source = AttachmentTextSource::pdfTextLayer;
        file.copies = {
            {1, textHit, "/a/plan.pdf"}, {2, aliceFile, "/a/plan.pdf"}, {3, bobFile, "/a/plan.pdf"}};
        AttachmentFinder finder{[this] { return QtFuture::makeReadyFuture(readiness); },
                                [this](const SearchQuery &query) {
                                    finds.append(query.needles().join(' '));
                                    return QtFuture::makeReadyFuture(query.needles().contains("alpha")
                                                                         ? QList<AttachmentFileMatch>{file}
                                                                         : QList<AttachmentFileMatch>{});
                                }};
        provider = std::make_unique<SearchProvider>(library, finder);
        tester = std::make_unique<QAbstractItemModelTester>(
            provider->matchesModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    const ConversationMatches *matchesOf(const QString &key) const
    {
        for (const ConversationMatches &m : provider->conversationMatches()) {
            if (m.key == key)
                return &m;
        }
        return nullptr;
    }

    ChatDbFixture fixture;
    qint64 textHit = 0, aliceFile = 0, bobFile = 0;
    AttachmentFileMatch file;
    AttachmentSearchReadiness readiness{true, 3, 3};
    QStringList finds;
    std::shared_ptr<GatedLibrary> library;
    std::unique_ptr<SearchProvider> provider;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST_F(SearchProviderTest, ShortQueriesEmptyTheHitsWithoutAskingTheLibrary)
{
    awaited(provider->search("alpha"));
    ASSERT_FALSE(provider->results().isEmpty());
    library->calls.clear();
    QSignalSpy notified(provider.get(), &SearchProvider::changed);
    awaited(provider->search(" a "));
    EXPECT_TRUE(library->calls.isEmpty());
    EXPECT_TRUE(provider->results().isEmpty());
    EXPECT_TRUE(provider->attachmentResults().isEmpty());
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(provider->query(), " a ");

    awaited(provider->search("al"));
    EXPECT_EQ(library->calls.first(), "search");
}

TEST_F(SearchProviderTest, MergesTextHitsWithHitsFoundOnlyThroughAFile)
{
    awaited(provider->search("  alpha "));
    EXPECT_EQ(finds, QStringList{"alpha"});
    EXPECT_EQ(rowIds(provider->results()), QList<qint64>{textHit});
    ASSERT_EQ(provider->conversationMatches().size(), 2);
    EXPECT_EQ(provider->conversationMatches().first().key, "bob@example.com") << "the newest hit first";

    const ConversationMatches *alice = matchesOf("alice@example.com");
    ASSERT_TRUE(alice);
    EXPECT_EQ(rowIds(alice->hits), (QList<qint64>{aliceFile, textHit}));
    EXPECT_FALSE(alice->fileFor(textHit)) << "found by its own text";
    EXPECT_EQ(alice->fileFor(aliceFile)->match.snippet, "alpha budget");
    EXPECT_EQ(alice->inAttachments(), 1);
    EXPECT_FALSE(provider->isSearching());

    EXPECT_EQ(provider->matchesIn("alice@example.com", true).first().toMap().value("messageRowId"),
              aliceFile);
    EXPECT_EQ(provider->matchesIn("alice@example.com", false).first().toMap().value("messageRowId"), textHit);
    EXPECT_TRUE(provider->matchesIn("nobody@example.com", true).isEmpty());
    const QModelIndex bob = provider->matchesModel()->index(0);
    EXPECT_EQ(bob.data(SearchMatchesModel::FirstHitFileRole).toMap().value("source"), "pdfTextLayer");
    // The result tile's texts: the file's snippet under its label, and how many hits.
    EXPECT_EQ(bob.data(SearchMatchesModel::SnippetLabelRole), "In PDF:");
    EXPECT_EQ(bob.data(SearchMatchesModel::SnippetRole), "alpha budget");
    const QModelIndex aliceRow = provider->matchesModel()->index(1);
    EXPECT_EQ(aliceRow.data(SearchMatchesModel::CountTextRole), "2 matches (1 in attachments)");
    EXPECT_EQ(aliceRow.data(SearchMatchesModel::FirstRowIdRole), aliceFile);
    EXPECT_EQ(aliceRow.data(SearchMatchesModel::RowIdsRole), QVariantList({aliceFile, textHit}));
}

TEST_F(SearchProviderTest, FiltersNarrowFileHitsAndTheVisibleConversations)
{
    awaited(provider->addFilter(SearchFilter::dateRange(kStart.date(), kStart.date().addDays(5))));
    EXPECT_EQ(provider->conversationsInRange(), (QSet<QString>{"alice@example.com", "cara@example.com"}));
    EXPECT_FALSE(provider->showsConversation("bob@example.com"));
    awaited(provider->search("alpha"));
    EXPECT_FALSE(matchesOf("bob@example.com")) << "its only copy lies outside the range";

    awaited(provider->addFilter(SearchFilter::fromPerson("bob@example.com", "Bob")));
    EXPECT_TRUE(provider->conversationMatches().isEmpty()) << "no file hit when every copy fails the filters";

    awaited(provider->setHasAttachments(true));
    EXPECT_EQ(provider->conversationsWithAttachments(), QSet<QString>{"alice@example.com"});
    library->calls.clear();
    QSignalSpy notified(provider.get(), &SearchProvider::changed);
    awaited(provider->setHasAttachments(true));
    EXPECT_TRUE(library->calls.isEmpty());
    EXPECT_EQ(notified.count(), 0);

    awaited(provider->removeFilter(SearchFilter::dateRange(QDate(2000, 1, 1), QDate(2000, 1, 2))));
    EXPECT_FALSE(provider->conversationsInRange());
    provider->clear();
    EXPECT_TRUE(provider->filters().isEmpty());
    EXPECT_FALSE(provider->hasAttachments());
    EXPECT_FALSE(provider->conversationsWithAttachments());
    EXPECT_TRUE(provider->query().isEmpty());
}

TEST_F(SearchProviderTest, CappedAtTwoHundredMessageHits)
{
    awaited(provider->search("many"));
    EXPECT_EQ(provider->results().size(), 200);
    EXPECT_TRUE(provider->resultsCapped());
    awaited(provider->search("few"));
    EXPECT_EQ(provider->results().size(), 199);
    EXPECT_FALSE(provider->resultsCapped());
}

TEST_F(SearchProviderTest, FirstPassReadinessReplacesFileHits)
{
    readiness = {false, 3, 10};
    awaited(provider->search("alpha"));
    EXPECT_TRUE(finds.isEmpty());
    EXPECT_TRUE(provider->attachmentResults().isEmpty());
    EXPECT_EQ(rowIds(provider->results()), QList<qint64>{textHit}) << "message hits still appear";
    EXPECT_EQ(provider->readinessValue().toMap().value("toRead"), 10);
}

TEST_F(SearchProviderTest, OnlyTheCurrentQueryIsShown)
{
    library->holding = true;
    QFuture<void> alpha = provider->search("alpha");
    QFuture<void> many = provider->search("many");
    EXPECT_TRUE(provider->isSearching());
    ASSERT_TRUE(eventually([&] { return library->heldCount() == 2; }));
    library->release(1);
    ASSERT_TRUE(waitFor(many));
    EXPECT_FALSE(provider->isSearching());
    library->release(0);
    ASSERT_TRUE(waitFor(alpha));
    QCoreApplication::processEvents();
    EXPECT_EQ(provider->query(), "many");
    EXPECT_EQ(provider->results().size(), 200) << "the superseded answer is dropped";

    QFuture<void> longer = provider->search("alpha");
    awaited(provider->search("a"));
    EXPECT_FALSE(provider->isSearching()) << "a short query ends the search";
    library->releaseAll();
    ASSERT_TRUE(waitFor(longer));
    QCoreApplication::processEvents();
    EXPECT_TRUE(provider->results().isEmpty());
    EXPECT_FALSE(provider->isSearching());
}

TEST_F(SearchProviderTest, FailuresShowAsNoHits)
{
    library->failing = QStringList{"search", "ranges"};
    awaited(provider->addFilter(SearchFilter::dateRange(kStart.date(), kStart.date())));
    EXPECT_FALSE(provider->conversationsInRange()) << "a failed refresh leaves the list unrestricted";
    awaited(provider->search("alpha"));
    EXPECT_TRUE(provider->results().isEmpty());
    EXPECT_FALSE(provider->attachmentResults().isEmpty());
    EXPECT_FALSE(provider->isSearching());
}

TEST_F(SearchProviderTest, OpenedResultIsForgottenByTheNextSearch)
{
    QSignalSpy notified(provider.get(), &SearchProvider::changed);
    provider->markResultOpened(textHit);
    provider->markResultOpened(textHit);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(provider->openedResultRowId(), textHit);
    awaited(provider->search("alpha"));
    EXPECT_FALSE(provider->openedResultRowId());
}

TEST_F(SearchProviderTest, RangeAndAttachmentRefreshesKeepEachOthersAnswers)
{
    library->holding = true;
    QFuture<void> ranged =
        provider->addFilter(SearchFilter::dateRange(kStart.date(), kStart.date().addDays(5)));
    ASSERT_TRUE(eventually([&] { return library->heldCount() == 1; })) << "the range refresh waits";
    QFuture<void> attachmentsOnly = provider->setHasAttachments(true);
    ASSERT_TRUE(eventually([&] { return library->heldCount() == 2; }));
    library->release(1); // the attachment refresh answers first
    library->holding = false;
    library->releaseAll();
    ASSERT_TRUE(waitFor(ranged));
    ASSERT_TRUE(waitFor(attachmentsOnly));
    ASSERT_TRUE(eventually([&] { return !provider->isSearching(); }));
    EXPECT_EQ(provider->conversationsInRange(), (QSet<QString>{"alice@example.com", "cara@example.com"}))
        << "the range's conversations survive the attachment refresh";
    EXPECT_EQ(provider->conversationsWithAttachments(), QSet<QString>{"alice@example.com"});

    library->holding = true;
    QFuture<void> stale = provider->addFilter(SearchFilter::dateRange(QDate(2000, 1, 1), QDate(2000, 1, 2)));
    ASSERT_TRUE(eventually([&] { return library->heldCount() == 1; }));
    library->holding = false;
    awaited(provider->clearFilters());
    library->releaseAll();
    ASSERT_TRUE(waitFor(stale));
    QCoreApplication::processEvents();
    EXPECT_FALSE(provider->conversationsInRange())
        << "a range answer arriving after the filters were cleared";
}
