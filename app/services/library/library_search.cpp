#include "services/library/library_search.h"

#include "models/apple_timestamp.h"
#include "models/conversation_key.h"
#include "models/message_text.h"
#include "models/search_query.h"
#include "services/library/app_cards.h"
#include "services/library/attachment_details.h"
#include "services/library/attributed_body_parser.h"
#include "services/library/date_bounds.h"
#include "services/library/folded_rows.h"
#include "services/library/search_scope.h"
#include "services/library/sql_values.h"

#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace LibrarySearch {

namespace {

constexpr qsizetype kMaxResults = 200;
constexpr qsizetype kChunk = 500;

constexpr const char *kNotUnsent = "(m.date_retracted IS NULL OR m.date_retracted = 0)";

// A hit's columns 0–7, and its conversation: the handle, and the lowest-numbered chat.
constexpr const char *kHitColumns =
    "m.ROWID, m.date, m.is_from_me, m.date_edited, COALESCE(h.id, ''), COALESCE(h.service, ''), "
    "COALESCE(c.chat_identifier, ''), c.display_name";
constexpr const char *kHitTables =
    " FROM message m LEFT JOIN handle h ON m.handle_id = h.ROWID LEFT JOIN chat c ON c.ROWID = "
    "(SELECT MIN(cmj.chat_id) FROM chat_message_join cmj WHERE cmj.message_id = m.ROWID)";

// Absent when the row names neither a handle nor a chat.
std::optional<SearchResult> hitFrom(const SQLite::Statement &row, std::optional<QString> text,
                                    std::optional<QString> attachmentInfo)
{
    using LibrarySql::optionalInt;
    const QString handle = LibrarySql::text(row.getColumn(4));
    const QString chat = LibrarySql::text(row.getColumn(6));
    if (handle.isEmpty() && chat.isEmpty())
        return std::nullopt;
    const bool isGroup = ConversationKey::isGroupChatId(chat);
    const std::optional<qint64> edited = optionalInt(row.getColumn(3));
    return SearchResult{.rowid = row.getColumn(0).getInt64(),
                        .text = std::move(text),
                        .isFromMe = optionalInt(row.getColumn(2)) == 1,
                        .date = AppleTimestamp::messageDate(optionalInt(row.getColumn(1))),
                        .handleId = handle,
                        .handleService = LibrarySql::text(row.getColumn(5)),
                        .conversationId = ConversationKey::of(chat, handle),
                        .chatDisplayName =
                            isGroup ? LibrarySql::optionalText(row.getColumn(7)) : std::nullopt,
                        .isEdited = edited && *edited != 0,
                        .attachmentInfo = std::move(attachmentInfo)};
}

// The text a candidate row is found by: its text column, else its attributed body's text
// when that holds every needle. Absent when the row is no hit.
std::optional<QString> hitText(std::optional<QString> text, const std::optional<QByteArray> &body,
                               const QStringList &needles)
{
    if (text && !text->isEmpty())
        return text;
    if (!body)
        return std::nullopt;
    text = AttributedBodyParser::extractText(*body);
    if (!text)
        return std::nullopt;
    const QString folded = text->toLower();
    for (const QString &needle : needles) {
        if (!folded.contains(needle))
            return std::nullopt;
    }
    return text;
}

// An app message's caption when it holds every needle.
std::optional<QString> captionHit(const AppCard &card, const QStringList &needles)
{
    const QString folded = card.caption.toLower();
    for (const QString &needle : needles) {
        if (!folded.contains(needle))
            return std::nullopt;
    }
    return card.caption.isEmpty() ? std::nullopt : std::optional<QString>(card.caption);
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

void blobContains(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const auto view = [](sqlite3_value *value) {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(value));
        return QByteArrayView(data, sqlite3_value_bytes(value));
    };
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int(context,
                       AttributedBodyParser::blobContainsAscii(view(arguments[0]), view(arguments[1])));
}

// One search: the conditions a candidate meets, and the walk that turns candidates into
// hits, newest first, until there are 200.
class SearchWalk {
public:
    SearchWalk(SQLite::Database &db, QStringList needles, const SearchScopeCondition &scope,
               const DateBounds &bounds, bool attachmentsOnly)
        : db_(db), needles_(std::move(needles)), attachmentsOnly_(attachmentsOnly),
          row_(db, std::string("SELECT ") + kHitColumns +
                       ", m.text, m.attributedBody, m.balloon_bundle_id, m.payload_data" + kHitTables +
                       " WHERE m.ROWID = ?"),
          attachments_(db, std::nullopt)
    {
        // Texts matched by LIKE, and attributed bodies that hold every needle's bytes. This
        // test comes first: it reads columns near the start of the row, and most rows fail
        // it before the unsent date, far along the row, has to be read.
        // An app message is found by its caption, in its payload: a property list keeps
        // ASCII texts as they are, so those needles' bytes are looked for first.
        std::string likes;
        std::string bodyTests;
        std::string payloadTests;
        LibrarySql::Values payloadNeedles;
        for (qsizetype i = 0; i < needles_.size(); ++i) {
            likes += std::string(i == 0 ? "" : " AND ") + "m.text LIKE ? ESCAPE '\\'";
            bodyTests += " AND lv_blob_contains(m.attributedBody, ?)";
            if (isAscii(needles_.at(i))) {
                payloadTests += " AND lv_blob_contains(m.payload_data, ?)";
                payloadNeedles.append(needles_.at(i));
            }
        }
        conditions_ = "((" + likes +
                      ") OR ((m.text IS NULL OR m.text = '') AND m.attributedBody IS NOT NULL" + bodyTests +
                      ") OR (m.balloon_bundle_id > '' AND m.balloon_bundle_id != '" + AppCards::kLinkBalloon +
                      "' AND m.payload_data IS NOT NULL" + payloadTests + ")) AND " + kNotUnsent + " AND COALESCE((" +
                      FoldedRows::kCondition + "), 0) = 0" + scope.sql + bounds.condition();
        if (attachmentsOnly)
            conditions_ +=
                " AND EXISTS (SELECT 1 FROM message_attachment_join maj WHERE maj.message_id = m.ROWID)";
        for (const QString &needle : needles_)
            values_.append(likePattern(needle));
        for (const QString &needle : needles_)
            values_.append(needle);
        values_ += payloadNeedles;
        values_ += scope.values;
        bounds.appendTo(values_);
    }

    bool isFull() const { return results_.size() >= kMaxResults; }
    qsizetype found() const { return results_.size(); }
    QList<SearchResult> take() { return std::move(results_); }

    // Walks the candidates of one slice (a condition on m) from `table`. Only the row ids
    // are sorted; full rows are read for the candidates walked.
    void walk(const char *table, const std::string &slice, const LibrarySql::Values &sliceValues)
    {
        SQLite::Statement found(db_, std::string("SELECT m.ROWID FROM ") + table + " WHERE " + conditions_ +
                                         slice + " ORDER BY m.date DESC, m.ROWID DESC");
        LibrarySql::bindAll(found, values_ + sliceValues);
        while (!isFull() && found.executeStep()) {
            if (auto hit = hitFor(found.getColumn(0).getInt64()))
                results_.append(std::move(*hit));
        }
    }

private:
    std::optional<SearchResult> hitFor(qint64 rowid)
    {
        row_.reset();
        row_.bind(1, static_cast<int64_t>(rowid));
        if (!row_.executeStep())
            return std::nullopt;
        const auto bundle = LibrarySql::optionalText(row_.getColumn(10));
        const auto text = AppCards::isAppMessage(bundle)
                              ? captionHit(AppCards::read(*bundle, LibrarySql::optionalBytes(row_.getColumn(11))),
                                           needles_)
                              : hitText(LibrarySql::optionalText(row_.getColumn(8)),
                                        LibrarySql::optionalBytes(row_.getColumn(9)), needles_);
        if (!text)
            return std::nullopt;
        std::optional<QString> attachmentInfo;
        if (attachmentsOnly_)
            attachmentInfo = attachments_.of(rowid).description;
        return hitFrom(row_, MessageText::clean(*text), attachmentInfo);
    }

    SQLite::Database &db_;
    QStringList needles_;
    bool attachmentsOnly_;
    std::string conditions_;
    LibrarySql::Values values_;
    SQLite::Statement row_;
    AttachmentDetailsReader attachments_;
    QList<SearchResult> results_;
};

// The date of the message at this offset in the newest-first order of dated messages.
std::optional<qint64> dateAtOffset(SQLite::Database &db, qint64 offset)
{
    SQLite::Statement statement(db,
                                "SELECT date FROM message WHERE date IS NOT NULL ORDER BY date DESC LIMIT 1 "
                                "OFFSET ?");
    statement.bind(1, static_cast<int64_t>(offset));
    if (!statement.executeStep())
        return std::nullopt;
    return statement.getColumn(0).getInt64();
}

// About how many messages the library holds, from the ends of the row id range.
qint64 messageSpan(SQLite::Database &db)
{
    SQLite::Statement statement(db,
                                "SELECT (SELECT MIN(ROWID) FROM message), (SELECT MAX(ROWID) FROM message)");
    if (!statement.executeStep() || statement.getColumn(0).isNull())
        return 0;
    qint64 span = 0;
    if (__builtin_sub_overflow(statement.getColumn(1).getInt64(), statement.getColumn(0).getInt64(), &span) ||
        span == std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    return span + 1;
}

// A search of the whole library. A frequent word fills the 200 from the newest messages,
// which the date index yields in order at once; a rare one needs every message, which a
// plain scan and a sort of the few hits read faster than the index (the index costs
// about three times as much per message). So the date index is walked one window at a
// time, each sized from the hits found so far, for as long as that walk is expected to
// end well before a scan would; the older messages are then scanned. The windows and the
// rest follow each other in the order, so the hits are the same.
void searchWholeLibrary(SQLite::Database &db, SearchWalk &search, qint64 firstWindow)
{
    std::optional<qint64> newer; // where the windows walked so far end
    // The first window's newest tenth comes first: it fills the page for a frequent word
    // without the index being counted through to where the whole window ends.
    if (const std::optional<qint64> start = dateAtOffset(db, firstWindow / 10 - 1)) {
        search.walk("message m", " AND m.date >= ?", {*start});
        if (search.isFull())
            return;
        newer = start;
    }
    const qint64 messages = messageSpan(db);
    qint64 walked = 0;
    qint64 window = firstWindow;
    while (const std::optional<qint64> start = dateAtOffset(db, walked + window - 1)) {
        if (newer)
            search.walk("message m", " AND m.date >= ? AND m.date < ?", {*start, *newer});
        else
            search.walk("message m", " AND m.date >= ?", {*start});
        if (search.isFull())
            return;
        newer = start;
        walked += window;
        if (search.found() == 0)
            break;
        const qint64 expected = walked * (kMaxResults - search.found()) / search.found();
        if (3 * expected >= messages - walked)
            break;
        window = expected + expected / 2 + 1;
    }
    if (newer)
        search.walk("message m NOT INDEXED", " AND (m.date < ? OR m.date IS NULL)", {*newer});
    else
        search.walk("message m", {}, {});
}

QSet<QString> conversationKeysWhere(SQLite::Database &db, const std::string &condition,
                                    const LibrarySql::Values &values)
{
    QSet<QString> keys;
    for (const char *selection :
         {"SELECT DISTINCT h.id FROM message m JOIN handle h ON m.handle_id = h.ROWID WHERE ",
          "SELECT DISTINCT c.chat_identifier FROM message m JOIN chat_message_join cmj ON cmj.message_id = "
          "m.ROWID "
          "JOIN chat c ON c.ROWID = cmj.chat_id WHERE "}) {
        SQLite::Statement statement(db, selection + condition);
        LibrarySql::bindAll(statement, values);
        while (statement.executeStep()) {
            const QString key = LibrarySql::text(statement.getColumn(0));
            if (!key.isEmpty())
                keys.insert(key);
        }
    }
    return keys;
}

} // namespace

QString likePattern(const QString &needle)
{
    QString escaped = needle;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

void registerBlobTest(SQLite::Database &db)
{
    const int status = sqlite3_create_function_v2(db.getHandle(), "lv_blob_contains", 2,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                                  nullptr, blobContains, nullptr, nullptr, nullptr);
    if (status != SQLITE_OK)
        throw SQLite::Exception(db.getHandle(), status);
}

QList<SearchResult> searchMessages(SQLite::Database &db, const SearchQuery &query,
                                   const LibrarySearchScope &scope, bool attachmentsOnly, qint64 newestWindow)
{
    const QStringList needles = query.needles();
    if (needles.isEmpty())
        return {};
    SQLite::Transaction snapshot(db);
    const auto condition = SearchScopeCondition::of(db, scope);
    if (!condition)
        return {};
    registerBlobTest(db);
    SearchWalk search(db, needles, *condition, DateBounds::of(scope.start, scope.end), attachmentsOnly);
    if (condition->sql.empty())
        searchWholeLibrary(db, search, newestWindow);
    else
        search.walk("message m", {}, {});
    return search.take();
}

QHash<qint64, SearchResult> messagesForAttachmentMatches(SQLite::Database &db, const QList<qint64> &rowIds,
                                                         const LibrarySearchScope &scope)
{
    SQLite::Transaction snapshot(db);
    const auto condition = SearchScopeCondition::of(db, scope);
    if (!condition)
        return {};
    const DateBounds bounds = DateBounds::of(scope.start, scope.end);
    QHash<qint64, SearchResult> hits;
    for (qsizetype from = 0; from < rowIds.size(); from += kChunk) {
        const QList<qint64> chunk = rowIds.mid(from, kChunk);
        SQLite::Statement statement(db, std::string("SELECT ") + kHitColumns + kHitTables +
                                            " WHERE m.ROWID IN (" + LibrarySql::placeholders(chunk.size()) +
                                            ") AND " + kNotUnsent + condition->sql + bounds.condition());
        LibrarySql::Values values = LibrarySql::idValues(chunk) + condition->values;
        bounds.appendTo(values);
        LibrarySql::bindAll(statement, values);
        while (statement.executeStep()) {
            if (auto hit = hitFrom(statement, std::nullopt, std::nullopt))
                hits.insert(hit->rowid, std::move(*hit));
        }
    }
    return hits;
}

QSet<QString> conversationIdsWithAttachments(SQLite::Database &db, const std::optional<QDateTime> &start,
                                             const std::optional<QDateTime> &end)
{
    const DateBounds bounds = DateBounds::of(start, end);
    LibrarySql::Values values;
    bounds.appendTo(values);
    return conversationKeysWhere(
        db,
        std::string(
            "EXISTS (SELECT 1 FROM message_attachment_join maj WHERE maj.message_id = m.ROWID) AND ") +
            kNotUnsent + bounds.condition(),
        values);
}

QSet<QString> conversationIdsBetween(SQLite::Database &db, const QDateTime &start, const QDateTime &end)
{
    const DateBounds bounds = DateBounds::of(start, end);
    LibrarySql::Values values;
    bounds.appendTo(values);
    return conversationKeysWhere(db, kNotUnsent + bounds.condition(), values);
}

} // namespace LibrarySearch
