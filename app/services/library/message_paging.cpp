#include "services/library/message_paging.h"

#include "services/library/chat_members.h"
#include "services/library/conversation_rows.h"
#include "services/library/date_bounds.h"
#include "services/library/folded_rows.h"
#include "services/library/message_row_reader.h"
#include "services/library/message_selection.h"
#include "services/library/reaction_folding.h"
#include "services/library/reply_quotes.h"
#include "services/library/selection_walk.h"
#include "services/library/sql_order_key.h"
#include "services/library/voice_duration.h"

#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <functional>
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

// Whether the message is of the selection's conversation and range.
bool holds(SQLite::Database &db, const MessageSelection &selection, qint64 rowid)
{
    SQLite::Statement statement(db, selection.holds);
    LibrarySql::bindAll(statement, LibrarySql::Values{rowid} + selection.holdsValues);
    return statement.executeStep();
}

// The message's key, when it is in the selection.
std::optional<MessageKey> keyOf(SQLite::Database &db, const MessageSelection &selection, qint64 rowid)
{
    // Sought by its date as well, each scan finds it at once: the join carries its
    // message's date. Only a join row dated otherwise needs the scans searched for it.
    const MessageSelection::Narrowing dated{
        [&selection](const std::string &rid, const std::string &date) {
            return rid + " = ? AND " + date + " = (SELECT " + selection.orderDate("date") +
                   " FROM message WHERE ROWID = ?)";
        },
        {rowid, rowid}};
    SQLite::Statement seek(db, selection.sql(dated) + " LIMIT 1");
    LibrarySql::bindAll(seek, selection.values(dated));
    if (seek.executeStep())
        return MessageKey{rowid, LibrarySql::storedValue(seek.getColumn(1))};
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

// The narrowing without the rows folded onto other messages, for SQLite's own ordering.
MessageSelection::Narrowing withoutFolded(const MessageSelection::Narrowing &narrowing)
{
    return {[narrowing](const std::string &rid, const std::string &date) {
                const std::string folded =
                    rid + " NOT IN (SELECT ROWID FROM message WHERE " + FoldedRows::kCondition + ")";
                return narrowing.sql ? narrowing.sql(rid, date) + " AND " + folded : folded;
            },
            narrowing.values};
}

// Up to `limit` ids of the narrowed selection in one order, after skipping `offset`;
// rows folded onto other messages are stepped over.
QList<qint64> orderedIds(SQLite::Database &db, const MessageSelection &selection,
                         const MessageSelection::Narrowing &narrowing, bool newestFirst, int limit, int offset)
{
    QList<qint64> ids;
    if (limit <= 0)
        return ids;
    const auto folded = FoldedRows::of(db);
    int skipped = 0;
    const bool walked = SelectionWalk::walk(db, selection, narrowing, newestFirst, [&](qint64 rowid) {
        if (folded->of(rowid))
            return SelectionWalk::Next::go;
        if (skipped < offset)
            ++skipped;
        else
            ids.append(rowid);
        return ids.size() < limit ? SelectionWalk::Next::go : SelectionWalk::Next::stop;
    });
    if (walked)
        return ids;
    const MessageSelection::Narrowing shown = withoutFolded(narrowing);
    SQLite::Statement statement(db, selection.sql(shown) + MessageSelection::orderBy(newestFirst) +
                                        " LIMIT ? OFFSET ?");
    const LibrarySql::Values values = selection.values(shown);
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

// Whether the message has a picture among its attachments: 1 or 0.
std::string hasPicture(const std::string &message)
{
    return "EXISTS (SELECT 1 FROM message_attachment_join maj JOIN attachment a ON a.ROWID = maj.attachment_id "
           "WHERE maj.message_id = " +
           message + " AND COALESCE(a.mime_type, '') LIKE 'image/%')";
}

// The shown rows of the narrowed selection, counted; absent when a date is neither a
// number nor NULL.
std::optional<qint64> walkedCount(SQLite::Database &db, const MessageSelection &selection,
                                  const MessageSelection::Narrowing &narrowing, bool newestFirst)
{
    const auto folded = FoldedRows::of(db);
    qint64 count = 0;
    const bool walked = SelectionWalk::walk(db, selection, narrowing, newestFirst, [&](qint64 rowid) {
        if (!folded->of(rowid))
            ++count;
        return SelectionWalk::Next::go;
    });
    return walked ? std::optional<qint64>(count) : std::nullopt;
}

// The folded rows that follow a page's messages, each with the message it follows: from
// the page's first message up to the next shown one after its last. Those before the
// first message of all follow that message.
QList<ReactionFolding::Follower> pageFollowers(SQLite::Database &db, const MessageSelection &selection,
                                               const QList<Message> &messages)
{
    QList<ReactionFolding::Follower> followers;
    if (messages.isEmpty())
        return followers;
    const auto first = keyOf(db, selection, messages.constFirst().rowid);
    if (!first)
        return followers;
    const auto folded = FoldedRows::of(db);
    bool shownBefore = false;
    QList<ReactionFolding::Follower> before;
    const auto walkBefore = [&](const MessageSelection::Narrowing &narrowing) {
        SelectionWalk::walk(db, selection, narrowing, true, [&](qint64 rowid) {
            if (!folded->of(rowid)) {
                shownBefore = true;
                return SelectionWalk::Next::stop;
            }
            before.append({rowid, 0});
            return SelectionWalk::Next::go;
        });
    };
    // The dated rows before it and those without a date, which come first of all, apart:
    // one condition over both would keep the scans from seeking.
    if (first->date) {
        walkBefore({[](const std::string &rid, const std::string &date) { return "(" + date + ", " + rid + ") < (?, ?)"; },
                    {*first->date, first->rowid}});
        if (!shownBefore)
            walkBefore({[](const std::string &, const std::string &date) { return date + " IS NULL"; }, {}});
    } else {
        walkBefore(comesBefore(*first, false));
    }
    if (!shownBefore)
        followers = before;
    QHash<qint64, qsizetype> indexOf;
    for (qsizetype i = 0; i < messages.size(); ++i)
        indexOf.insert(messages.at(i).rowid, i);
    qsizetype after = 0;
    // A plain bound on the date beside the pair lets each scan seek to it rather than
    // step from its start.
    const MessageSelection::Narrowing newer =
        first->date ? MessageSelection::Narrowing{[](const std::string &rid, const std::string &date) {
                                                      return date + " >= ? AND (" + date + ", " + rid + ") > (?, ?)";
                                                  },
                                                  {*first->date, *first->date, first->rowid}}
                    : comesBefore(*first, true);
    SelectionWalk::walk(db, selection, newer, false, [&](qint64 rowid) {
        if (folded->of(rowid)) {
            followers.append({rowid, after});
            return SelectionWalk::Next::go;
        }
        const auto shown = indexOf.constFind(rowid);
        if (shown == indexOf.cend())
            return SelectionWalk::Next::stop;
        after = *shown;
        return SelectionWalk::Next::go;
    });
    return followers;
}

// What the rows alone do not say: the reactions on each message and those whose
// message is not shown, the messages replies answer, the lengths of voice messages.
void decorate(SQLite::Database &db, QList<Message> &messages, const QList<ReactionFolding::Follower> &followers,
              const std::optional<QString> &messagesFolder, const std::function<bool(qint64)> &isShownElsewhere)
{
    ReactionFolding folding(db, messagesFolder);
    folding.attachStanding(messages);
    folding.attachStrays(messages, followers, isShownElsewhere);
    ReplyQuotes::fill(db, messages);
    for (Message &message : messages) {
        if (message.isVoice && !message.attachments.isEmpty() && message.attachments.constFirst().path)
            message.voiceSeconds = VoiceDuration::ofFile(*message.attachments.constFirst().path);
    }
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
    QList<Message> messages = readRows(db, range, *selection, ids, messagesFolder);
    const auto folded = FoldedRows::of(db);
    const QList<ReactionFolding::Follower> followers = pageFollowers(db, *selection, messages);
    decorate(db, messages, followers, messagesFolder,
             [&](qint64 target) { return !folded->of(target) && holds(db, *selection, target); });
    return messages;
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
    const auto folded = FoldedRows::of(db);
    // Read in table order and put in order here: SQLite's sorter would carry every whole
    // row, bodies included, through its temporary storage.
    SQLite::Statement rows(db, selection->wholeRows(MessageRowReader::kColumns));
    LibrarySql::bindAll(rows, selection->wholeRowValues());
    const int orderDate = rows.getColumnCount() - 1;
    struct Place {
        SqlOrderKey date;
        qint64 rowId;
        qsizetype index; // into the messages read; -1 for a folded row
    };
    std::vector<Place> places;
    QList<Message> read;
    while (rows.executeStep()) {
        const qint64 rowId = rows.getColumn(0).getInt64();
        const bool isFolded = folded->of(rowId);
        places.push_back({SqlOrderKey(rows.getColumn(orderDate)), rowId, isFolded ? -1 : read.size()});
        if (!isFolded)
            read.append(reader.decode(rows));
    }
    std::sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
        if (a.date < b.date)
            return true;
        if (b.date < a.date)
            return false;
        return a.rowId < b.rowId;
    });
    // Oldest first here: a folded row follows the shown message before it.
    QList<Message> messages;
    messages.reserve(read.size());
    QList<ReactionFolding::Follower> followers;
    for (const Place &place : places) {
        if (place.index >= 0)
            messages.append(std::move(read[place.index]));
        else
            followers.append({place.rowId, std::max<qsizetype>(messages.size() - 1, 0)});
    }
    if (messages.isEmpty())
        return messages;
    // Every shown message of the range is here: a message named from elsewhere is not shown.
    decorate(db, messages, followers, messagesFolder, [](qint64) { return false; });
    if (newestFirst)
        std::reverse(messages.begin(), messages.end());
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
    if (const std::optional<qint64> walked = walkedCount(db, *selection, before, newestFirst))
        return walked;
    // The ORDER BY makes SQLite merge the ordered scans rather than collect them in a
    // temporary table to drop the repeats.
    const MessageSelection::Narrowing shownBefore = withoutFolded(before);
    SQLite::Statement count(db, "SELECT COUNT(*) FROM (" + selection->sql(shownBefore) +
                                    MessageSelection::orderBy(newestFirst) + ")");
    LibrarySql::bindAll(count, selection->values(shownBefore));
    count.executeStep();
    return count.getColumn(0).getInt64();
}

MessageTally tally(SQLite::Database &db, const ConversationRange &range)
{
    SQLite::Transaction snapshot(db);
    const auto selection = MessageSelection::of(db, range);
    if (!selection)
        return {};
    SQLite::Statement picture(db, "SELECT " + hasPicture("?"));
    const auto folded = FoldedRows::of(db);
    MessageTally counted;
    const bool walked = SelectionWalk::walk(db, *selection, {}, false, [&](qint64 rowid) {
        if (folded->of(rowid))
            return SelectionWalk::Next::go;
        ++counted.allMessages;
        picture.reset();
        picture.bind(1, static_cast<int64_t>(rowid));
        picture.executeStep();
        counted.imageMessages += picture.getColumn(0).getInt64();
        return SelectionWalk::Next::go;
    });
    if (walked)
        return counted;
    // Ordered, the scans are merged rather than collected to drop the repeats.
    const MessageSelection::Narrowing shown = withoutFolded({});
    SQLite::Statement statement(db, "SELECT COUNT(*) AS n, SUM(" + hasPicture("sel.rid") + ") AS img FROM (" +
                                        selection->sql(shown) + MessageSelection::orderBy(false) + ") sel");
    LibrarySql::bindAll(statement, selection->values(shown));
    if (!statement.executeStep())
        return {};
    return {LibrarySql::optionalInt(statement.getColumn(1)).value_or(0),
            LibrarySql::optionalInt(statement.getColumn(0)).value_or(0)};
}

} // namespace MessagePaging
