#include "services/library/message_paging.h"

#include "services/library/chat_members.h"
#include "services/library/conversation_rows.h"
#include "services/library/date_bounds.h"
#include "services/library/message_row_reader.h"
#include "services/library/message_selection.h"
#include "services/library/row_stepper.h"
#include "services/library/sql_order_key.h"

#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace MessagePaging {

namespace {

// Beyond this many rows, attachments are found in one pass.
constexpr qsizetype kManyRows = 1000;

MessageRowReader readerFor(SQLite::Database &db, const ConversationRange &range,
                           const MessageSelection &selection, const std::optional<QString> &messagesFolder)
{
    return MessageRowReader(db, messagesFolder,
                            selection.isGroup ? ChatMembers::addressesByHandle(db, *range.chatRowId)
                                              : QHash<qint64, QString>());
}

// The messages with row ids in [first, last] that have attachments, from one pass over
// the join's index.
QSet<qint64> messagesWithAttachments(SQLite::Database &db, qint64 first, qint64 last)
{
    SQLite::Statement statement(
        db, "SELECT DISTINCT message_id FROM message_attachment_join WHERE message_id BETWEEN ? AND ?");
    statement.bind(1, static_cast<int64_t>(first));
    statement.bind(2, static_cast<int64_t>(last));
    const QList<qint64> ids = LibrarySql::intColumn(statement);
    return QSet<qint64>(ids.begin(), ids.end());
}

// The conversation's messages that have attachments, whatever their dates.
QSet<qint64> membersWithAttachments(SQLite::Database &db, const MessageSelection &selection)
{
    SQLite::Statement statement(
        db, "SELECT DISTINCT message_id FROM message_attachment_join WHERE message_id IN (" +
                selection.members + ")");
    LibrarySql::bindAll(statement, selection.memberValues);
    const QList<qint64> ids = LibrarySql::intColumn(statement);
    return QSet<qint64>(ids.begin(), ids.end());
}

// The full rows of the ids, decoded, in the order given. The selection holds each
// message once (UNION, DISTINCT), so there are no repeats. Many rows find their
// attachments in one pass rather than one lookup each.
QList<Message> readRows(SQLite::Database &db, const ConversationRange &range,
                        const MessageSelection &selection, const QList<qint64> &ids,
                        const std::optional<QString> &messagesFolder)
{
    MessageRowReader reader = readerFor(db, range, selection, messagesFolder);
    if (ids.size() > kManyRows) {
        const auto [first, last] = std::minmax_element(ids.begin(), ids.end());
        reader.setMessagesWithAttachments(messagesWithAttachments(db, *first, *last));
    }
    QList<Message> messages;
    messages.reserve(ids.size());
    for (qint64 id : ids) {
        if (auto message = reader.read(id))
            messages.append(std::move(*message));
    }
    return messages;
}

// A message's place in the total order; its date may be absent, and is kept as stored.
struct MessageKey {
    qint64 rowid = 0;
    std::optional<LibrarySql::Value> date{};
};

// The message's key, when it is in the selection.
std::optional<MessageKey> keyOf(SQLite::Database &db, const MessageSelection &selection, qint64 rowid)
{
    const MessageSelection::Narrowing same{
        [](const std::string &rid, const std::string &) { return rid + " = ?"; }, {rowid}};
    SQLite::Statement statement(db, selection.sql(same) + " LIMIT 1");
    LibrarySql::bindAll(statement, selection.values(same));
    if (!statement.executeStep())
        return std::nullopt;
    return MessageKey{rowid, LibrarySql::storedValue(statement.getColumn(1))};
}

// The rows ahead of the key in the order: NULL dates sort below every date.
MessageSelection::Narrowing comesBefore(const MessageKey &key, bool newestFirst)
{
    if (!key.date) {
        return {[newestFirst](const std::string &rid, const std::string &date) {
                    return newestFirst ? "(" + date + " IS NOT NULL OR " + rid + " > ?)"
                                       : "(" + date + " IS NULL AND " + rid + " < ?)";
                },
                {key.rowid}};
    }
    return {[newestFirst](const std::string &rid, const std::string &date) {
                return newestFirst ? "(" + date + ", " + rid + ") > (?, ?)"
                                   : "(" + date + " IS NULL OR (" + date + ", " + rid + ") < (?, ?))";
            },
            {*key.date, key.rowid}};
}

// Up to `limit` ids of the narrowed selection in one order, after skipping `offset`.
QList<qint64> orderedIds(SQLite::Database &db, const MessageSelection &selection,
                         const MessageSelection::Narrowing &narrowing, bool newestFirst, int limit, int offset)
{
    SQLite::Statement statement(db, selection.sql(narrowing) + MessageSelection::orderBy(newestFirst) +
                                        " LIMIT ? OFFSET ?");
    const LibrarySql::Values values = selection.values(narrowing);
    LibrarySql::bindAll(statement, values);
    const int next = int(values.size()) + 1;
    statement.bind(next, static_cast<int64_t>(limit));
    statement.bind(next + 1, static_cast<int64_t>(offset));
    return LibrarySql::intColumn(statement);
}

// The ids of one page of the selection, in the order asked for. From a message still
// in the selection the page is a range scan next to it, as cheap deep in a long
// conversation as at its ends; otherwise the offset rows are skipped.
QList<qint64> pageIds(SQLite::Database &db, const MessageSelection &selection, const MessagePageRequest &window)
{
    const bool newestFirst = window.newestFirst;
    if (const auto from = window.after ? keyOf(db, selection, *window.after) : std::nullopt)
        // What comes after a message in one order comes before it in the other.
        return orderedIds(db, selection, comesBefore(*from, !newestFirst), newestFirst, window.limit, 0);
    const auto ahead = [&](const MessageKey &key, int limit) {
        QList<qint64> ids = orderedIds(db, selection, comesBefore(key, newestFirst), !newestFirst, limit, 0);
        std::reverse(ids.begin(), ids.end());
        return ids;
    };
    if (const auto to = window.before ? keyOf(db, selection, *window.before) : std::nullopt)
        return ahead(*to, window.limit);
    if (const auto at = window.around ? keyOf(db, selection, *window.around) : std::nullopt) {
        QList<qint64> ids = ahead(*at, std::min(window.ahead, window.limit - 1));
        ids.append(at->rowid);
        return ids + orderedIds(db, selection, comesBefore(*at, !newestFirst), newestFirst,
                                window.limit - int(ids.size()), 0);
    }
    return orderedIds(db, selection, {}, newestFirst, window.limit, window.offset);
}

// The rows of the narrowed selection counted by stepping each scan in order and merging
// them here, a message several scans find counted once: what the compound statement
// does, at two thirds of its cost. Absent when a date is neither a number nor NULL.
std::optional<qint64> mergedCount(SQLite::Database &db, const MessageSelection &selection,
                                  const MessageSelection::Narrowing &narrowing, bool newestFirst)
{
    struct Scan {
        std::unique_ptr<RowStepper> rows;
        bool dated = false; // NULL dates sort below every date
        qint64 date = 0;
        qint64 rid = 0;
        auto key() const { return std::tuple(dated, date, rid); }
    };
    std::vector<Scan> scans;
    bool comparable = true;
    const auto advance = [&comparable](Scan &scan) {
        if (!scan.rows->step())
            return false;
        scan.rid = scan.rows->integer(0);
        scan.dated = !scan.rows->isNull(1);
        comparable = comparable && (!scan.dated || scan.rows->isInteger(1));
        scan.date = scan.dated ? scan.rows->integer(1) : 0;
        return true;
    };
    for (const MessageSelection::Branch &branch : selection.branches) {
        const std::string sql = selection.branchSql(branch, narrowing) + MessageSelection::orderBy(newestFirst);
        Scan scan{std::make_unique<RowStepper>(db, sql.c_str())};
        scan.rows->restart(selection.branchValues(branch, narrowing));
        if (advance(scan))
            scans.push_back(std::move(scan));
    }
    qint64 count = 0;
    while (comparable && !scans.empty()) {
        auto first = scans.begin();
        for (auto scan = scans.begin(); scan != scans.end(); ++scan) {
            if (newestFirst ? scan->key() > first->key() : scan->key() < first->key())
                first = scan;
        }
        const auto taken = first->key();
        ++count;
        std::erase_if(scans, [&](Scan &scan) { return scan.key() == taken && !advance(scan); });
    }
    return comparable ? std::optional<qint64>(count) : std::nullopt;
}

} // namespace

QList<Message> page(SQLite::Database &db, const ConversationRange &range, const MessagePageRequest &request,
                    const std::optional<QString> &messagesFolder)
{
    SQLite::Transaction snapshot(db); // every statement of the page reads the same state
    const auto selection = MessageSelection::of(db, range);
    if (!selection)
        return {};
    QList<qint64> ids = pageIds(db, *selection, request);
    if (request.newestFirst)
        std::reverse(ids.begin(), ids.end());
    return readRows(db, range, *selection, ids, messagesFolder);
}

QList<Message> all(SQLite::Database &db, const ConversationRange &range, bool newestFirst,
                   const std::optional<QString> &messagesFolder)
{
    SQLite::Transaction snapshot(db);
    const auto selection = MessageSelection::of(db, range);
    if (!selection)
        return {};
    MessageRowReader reader = readerFor(db, range, *selection, messagesFolder);
    reader.setMessagesWithAttachments(membersWithAttachments(db, *selection));
    // Read in table order and put in order here: SQLite's sorter would carry every whole
    // row, bodies included, through its temporary storage.
    SQLite::Statement rows(db, selection->wholeRows(MessageRowReader::kColumns));
    LibrarySql::bindAll(rows, selection->wholeRowValues());
    const int orderDate = rows.getColumnCount() - 1;
    struct Place {
        SqlOrderKey date;
        qint64 rowId;
        qsizetype index;
    };
    std::vector<Place> places;
    QList<Message> read;
    while (rows.executeStep()) {
        places.push_back({SqlOrderKey(rows.getColumn(orderDate)), rows.getColumn(0).getInt64(), read.size()});
        read.append(reader.decode(rows));
    }
    std::sort(places.begin(), places.end(), [newestFirst](const Place &a, const Place &b) {
        if (a.date < b.date)
            return !newestFirst;
        if (b.date < a.date)
            return newestFirst;
        return newestFirst ? a.rowId > b.rowId : a.rowId < b.rowId;
    });
    QList<Message> messages;
    messages.reserve(read.size());
    for (const Place &place : places)
        messages.append(std::move(read[place.index]));
    return messages;
}

std::optional<qint64> positionOf(SQLite::Database &db, const ConversationRange &range, qint64 messageRowId,
                                 bool newestFirst)
{
    SQLite::Transaction snapshot(db);
    const auto selection = MessageSelection::of(db, range);
    if (!selection)
        return std::nullopt;
    const std::optional<MessageKey> key = keyOf(db, *selection, messageRowId);
    if (!key)
        return std::nullopt;
    const MessageSelection::Narrowing before = comesBefore(*key, newestFirst);
    if (const std::optional<qint64> merged = mergedCount(db, *selection, before, newestFirst))
        return merged;
    // The ORDER BY makes SQLite merge the ordered scans rather than collect them in a
    // temporary table to drop the repeats.
    SQLite::Statement count(db, "SELECT COUNT(*) FROM (" + selection->sql(before) +
                                    MessageSelection::orderBy(newestFirst) + ")");
    LibrarySql::bindAll(count, selection->values(before));
    count.executeStep();
    return count.getColumn(0).getInt64();
}

MessageTally tally(SQLite::Database &db, const ConversationRange &range)
{
    SQLite::Transaction snapshot(db);
    const auto selection = MessageSelection::of(db, range);
    if (!selection)
        return {};
    // Ordered, the scans are merged rather than collected to drop the repeats.
    SQLite::Statement statement(
        db, "SELECT COUNT(*) AS n, SUM(EXISTS (SELECT 1 FROM message_attachment_join maj "
            "JOIN attachment a ON a.ROWID = maj.attachment_id WHERE maj.message_id = sel.rid "
            "AND COALESCE(a.mime_type, '') LIKE 'image/%')) AS img FROM (" +
                selection->sql() + MessageSelection::orderBy(false) + ") sel");
    LibrarySql::bindAll(statement, selection->values());
    if (!statement.executeStep())
        return {};
    return {LibrarySql::optionalInt(statement.getColumn(1)).value_or(0),
            LibrarySql::optionalInt(statement.getColumn(0)).value_or(0)};
}

} // namespace MessagePaging
