#include "models/conversation_matches.h"

#include <gtest/gtest.h>

namespace {

SearchResult hit(qint64 rowId, const QString &conversation, int day)
{
    return {
        .rowid = rowId, .date = QDateTime(QDate(2024, 1, day), QTime(12, 0)), .conversationId = conversation};
}

AttachmentFileMatch file(const QString &snippet, const QList<qint64> &messageRowIds)
{
    AttachmentFileMatch match;
    match.snippet = snippet;
    for (qint64 id : messageRowIds)
        match.copies.append({id * 10, id, QStringLiteral("/a/") + snippet});
    return match;
}

QList<qint64> rowIds(const QList<SearchResult> &hits)
{
    QList<qint64> ids;
    for (const SearchResult &h : hits)
        ids.append(h.rowid);
    return ids;
}

} // namespace

TEST(ConversationMatchesTest, TextHitsWinAndFileHitsFillIn)
{
    const AttachmentSearchResult invoice{file("invoice", {2, 3}), {hit(3, "bob", 3), hit(2, "alice", 2)}};
    const AttachmentSearchResult scan{file("scan", {3}), {hit(3, "bob", 3)}};
    const auto matches =
        ConversationMatches::merge({hit(2, "alice", 2), hit(1, "alice", 1)}, {invoice, scan});

    ASSERT_EQ(matches.size(), 2);
    const ConversationMatches &bob = matches[0]; // newest hit first
    EXPECT_EQ(bob.key, "bob");
    EXPECT_EQ(bob.fileFor(3)->match.snippet, "invoice") << "linked to the first file that carries it";
    const ConversationMatches &alice = matches[1];
    EXPECT_EQ(rowIds(alice.hits), (QList<qint64>{2, 1}));
    EXPECT_FALSE(alice.fileFor(2)) << "found by its text: no file entry";
    EXPECT_EQ(alice.inAttachments(), 0);
    EXPECT_EQ(bob.inAttachments(), 1);
}

TEST(ConversationMatchesTest, ConversationsByNewestHitThenHigherRowId)
{
    const auto matches =
        ConversationMatches::merge({hit(5, "a", 4), hit(9, "b", 4), hit(7, "c", 9), hit(1, "b", 1)}, {});
    QStringList keys;
    for (const auto &m : matches)
        keys.append(m.key);
    EXPECT_EQ(keys, (QStringList{"c", "b", "a"}));
    EXPECT_EQ(rowIds(matches[1].hits), (QList<qint64>{9, 1}));
}

TEST(ConversationMatchesTest, FilesKeepOnlyMessagesThatPassEachOnceNewestFirst)
{
    const QHash<qint64, SearchResult> passing{{1, hit(1, "a", 1)}, {2, hit(2, "a", 5)}};
    const auto found = AttachmentSearchResult::sentIn(
        {file("outside", {8, 9}), file("twice", {1, 2, 1}), file("one", {2})}, passing);
    ASSERT_EQ(found.size(), 2) << "a file whose copies all fail the filters is dropped";
    EXPECT_EQ(found[0].match.snippet, "twice");
    EXPECT_EQ(rowIds(found[0].messages), (QList<qint64>{2, 1}));
    EXPECT_EQ(found[1].match.snippet, "one");
}
