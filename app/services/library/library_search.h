#pragma once

#include "models/search_query.h"
#include "models/search_result.h"
#include "services/library/library_requests.h"

#include <SQLiteCpp/Database.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The sidebar's searches of the library. Unsent messages are never found; a message in
// several chats is reported under its lowest-numbered chat.
namespace LibrarySearch {

// Messages holding every word and phrase of the query (in the text, or in the text
// decoded from the attributed body), newest first, at most 200. A search of the whole
// library walks the newest `newestWindow` messages first, then further windows sized
// from the hits found, before it scans the older ones.
QList<SearchResult> searchMessages(SQLite::Database &db, const SearchQuery &query,
                                   const LibrarySearchScope &scope, bool attachmentsOnly,
                                   qint64 newestWindow = 20000);

// Which of the given messages fall inside the scope, as hits without text.
QHash<qint64, SearchResult> messagesForAttachmentMatches(SQLite::Database &db, const QList<qint64> &rowIds,
                                                         const LibrarySearchScope &scope);

// The keys (handle addresses and chat identifiers) of conversations with messages that
// have attachments, or with messages in a date range.
QSet<QString> conversationIdsWithAttachments(SQLite::Database &db, const std::optional<QDateTime> &start,
                                             const std::optional<QDateTime> &end);
QSet<QString> conversationIdsBetween(SQLite::Database &db, const QDateTime &start, const QDateTime &end);

// The LIKE pattern that finds the needle literally anywhere in a text ("\" escapes).
QString likePattern(const QString &needle);

// Registers the attributed-body byte test as the SQL function lv_blob_contains(blob, needle).
void registerBlobTest(SQLite::Database &db);

} // namespace LibrarySearch
