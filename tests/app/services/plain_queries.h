#pragma once

#include "models/library_fingerprint.h"
#include "services/library/conversation_listing.h"
#include "services/library/library_requests.h"

#include <SQLiteCpp/Database.h>

#include <QList>
#include <QString>

#include <optional>
#include <ostream>

// The straightforward forms of the library queries: one SQL statement each, reading full
// rows, grouping in SQL and filtering attributed bodies in the client. Slow on a large
// library; kept here to prove that the fast forms return the same rows in the same order.
namespace PlainQueries {

// The three grouped listing queries, each ordered newest first; rows with equal dates
// are put in row id order, as SQL leaves their order open.
ConversationListing::ListingRows listingRows(SQLite::Database &db);

void PrintTo(const ConversationListing::ListingRows &rows, std::ostream *out);

// The conversation's message row ids in order of the instants their dates stand for,
// from the full-row base query (LIMIT/OFFSET when limit is set).
QList<qint64> messageIds(SQLite::Database &db, const ConversationRange &range, bool newestFirst,
                         std::optional<int> limit = std::nullopt, int offset = 0);

// A search hit as the comparison sees it.
struct Hit {
    qint64 rowid = 0;
    QString conversationId{};
    std::optional<QString> chatDisplayName{};
    std::optional<QString> text{};
    std::optional<QString> attachmentInfo{};

    friend bool operator==(const Hit &, const Hit &) = default;
};

// The message row ids with their conversation, from the grouped query over the given
// row ids (MIN(chat_id) choosing the chat row), in row id order.
QList<Hit> attachmentMatches(SQLite::Database &db, const QList<qint64> &rowIds,
                             const LibrarySearchScope &scope);

// The fingerprint from five separate aggregates.
LibraryFingerprint fingerprint(SQLite::Database &db);

// The search with every candidate row handed to the client and the attributed bodies
// tested there (ids and dates written into the SQL text).
QList<Hit> search(SQLite::Database &db, const QString &query, const LibrarySearchScope &scope,
                  bool attachmentsOnly);

} // namespace PlainQueries
