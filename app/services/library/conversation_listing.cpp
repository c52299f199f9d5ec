#include "services/library/conversation_listing.h"

#include "models/apple_timestamp.h"
#include "services/library/sql_values.h"

#include <SQLiteCpp/Transaction.h>

#include <QHash>

#include <algorithm>
#include <limits>
#include <vector>

// The listing is three grouped queries in principle (the person's own messages, the
// person's one-to-one chats, the group chats), each a pass over every message. Reading
// the narrow tables once and grouping here gives the same rows in a fraction of the
// time; the tests run the grouped queries against this on the same libraries.
namespace ConversationListing {

namespace {

// A running MAX() as SQL computes it: NULL dates are ignored, no rows give NULL.
struct LatestDate {
    bool hasRows = false;
    std::optional<qint64> value{};

    void add(std::optional<qint64> date)
    {
        hasRows = true;
        if (date && (!value || *date > *value))
            value = date;
    }
    void add(const LatestDate &other)
    {
        if (!other.hasRows)
            return;
        hasRows = true;
        if (other.value && (!value || *other.value > *value))
            value = other.value;
    }
};

struct ChatFacts {
    std::optional<QString> identifier{};
    std::optional<QString> displayName{};
    QString service{};
    bool isGroup = false; // identifier LIKE 'chat%'
    LatestDate messages{};
    qint64 memberCount = 0; // distinct handles
};

// One message, kept small: a million of them are held at once.
struct MessageFacts {
    qint64 rowid = 0;
    qint64 handle = 0;
    qint64 date = 0;
    bool hasHandle = false;
    bool hasDate = false;
    bool inChat = false;
    bool inOneToOneChat = false; // a chat that is not a group, or a chat row that is missing

    std::optional<qint64> optionalDate() const { return hasDate ? std::optional(date) : std::nullopt; }
};

// Every message's handle and date, found by row id: through a direct table over the row
// id range when the ids are dense (AUTOINCREMENT ids are, unless most rows were deleted),
// else by binary search over the rows sorted by id.
class MessageTable {
public:
    explicit MessageTable(SQLite::Database &db)
    {
        SQLite::Statement statement(db, "SELECT ROWID, handle_id, date FROM message");
        qint64 first = std::numeric_limits<qint64>::max();
        qint64 last = std::numeric_limits<qint64>::min();
        while (statement.executeStep()) {
            MessageFacts message{.rowid = statement.getColumn(0).getInt64()};
            const SQLite::Column handle = statement.getColumn(1);
            const SQLite::Column date = statement.getColumn(2);
            message.hasHandle = !handle.isNull();
            message.handle = handle.getInt64();
            message.hasDate = !date.isNull();
            message.date = date.getInt64();
            first = std::min(first, message.rowid);
            last = std::max(last, message.rowid);
            rows_.push_back(message);
        }
        const auto count = qint64(rows_.size());
        // Row ids may be anywhere in the 64-bit range: the span itself may not fit.
        qint64 span = 0;
        if (count > 0 && count < std::numeric_limits<qint32>::max() && !__builtin_sub_overflow(last, first, &span) &&
            span < 4 * count + 1000000) {
            first_ = first;
            slots_.assign(size_t(last - first + 1), 0);
            for (qint64 i = 0; i < count; ++i)
                slots_[size_t(rows_[size_t(i)].rowid - first)] = qint32(i + 1);
        } else {
            std::sort(rows_.begin(), rows_.end(),
                      [](const MessageFacts &a, const MessageFacts &b) { return a.rowid < b.rowid; });
        }
    }

    const std::vector<MessageFacts> &rows() const { return rows_; }

    MessageFacts *find(qint64 rowid)
    {
        if (!slots_.empty()) {
            qint64 at = 0;
            if (__builtin_sub_overflow(rowid, first_, &at) || at < 0 || at >= qint64(slots_.size()) ||
                slots_[size_t(at)] == 0)
                return nullptr;
            return &rows_[size_t(slots_[size_t(at)] - 1)];
        }
        const auto found = std::lower_bound(rows_.begin(), rows_.end(), rowid,
                                            [](const MessageFacts &m, qint64 id) { return m.rowid < id; });
        return found != rows_.end() && found->rowid == rowid ? &*found : nullptr;
    }

private:
    std::vector<MessageFacts> rows_;
    std::vector<qint32> slots_;
    qint64 first_ = 0;
};

// SQLite's LIKE 'chat%': only ASCII letters compare without case.
bool isGroupIdentifier(const std::optional<QString> &identifier)
{
    static constexpr char16_t kPrefix[] = u"chat";
    if (!identifier || identifier->size() < 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        char16_t c = (*identifier)[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != kPrefix[i])
            return false;
    }
    return true;
}

// ORDER BY last_date DESC: NULL last; equal dates keep their row order.
template <typename Row> void sortNewestFirst(QList<Row> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.lastDate && (!b.lastDate || *a.lastDate > *b.lastDate);
    });
}

QHash<qint64, ChatFacts> readChats(SQLite::Database &db)
{
    QHash<qint64, ChatFacts> chats;
    SQLite::Statement statement(db, "SELECT ROWID, chat_identifier, display_name, service_name FROM chat");
    while (statement.executeStep()) {
        ChatFacts chat;
        chat.identifier = LibrarySql::optionalText(statement.getColumn(1));
        chat.displayName = LibrarySql::optionalText(statement.getColumn(2));
        chat.service = LibrarySql::text(statement.getColumn(3));
        chat.isGroup = isGroupIdentifier(chat.identifier);
        chats.insert(statement.getColumn(0).getInt64(), chat);
    }
    SQLite::Statement members(
        db, "SELECT chat_id, COUNT(DISTINCT handle_id) FROM chat_handle_join GROUP BY chat_id");
    while (members.executeStep()) {
        if (const auto chat = chats.find(members.getColumn(0).getInt64()); chat != chats.end())
            chat->memberCount = members.getColumn(1).getInt64();
    }
    return chats;
}

// Ties every chat_message_join row to its message and its chat.
void joinChatsAndMessages(SQLite::Database &db, QHash<qint64, ChatFacts> &chats, MessageTable &messages)
{
    SQLite::Statement statement(db, "SELECT chat_id, message_id FROM chat_message_join");
    while (statement.executeStep()) {
        MessageFacts *message = messages.find(statement.getColumn(1).getInt64());
        if (!message)
            continue;
        message->inChat = true;
        const auto chat = chats.find(statement.getColumn(0).getInt64());
        if (chat == chats.end() || !chat->isGroup)
            message->inOneToOneChat = true;
        if (chat != chats.end())
            chat->messages.add(message->optionalDate());
    }
}

QList<HandleRow> readHandles(SQLite::Database &db)
{
    QList<HandleRow> handles;
    SQLite::Statement statement(db, "SELECT ROWID, id, service FROM handle ORDER BY ROWID");
    while (statement.executeStep()) {
        handles.append({statement.getColumn(0).getInt64(), LibrarySql::text(statement.getColumn(1)),
                        LibrarySql::text(statement.getColumn(2))});
    }
    return handles;
}

QList<HandleRow> handlesWithOwnMessages(const QList<HandleRow> &handles, const MessageTable &messages)
{
    struct Tally {
        LatestDate dates{};
        bool oneToOne = false;
    };
    QHash<qint64, Tally> tallies;
    for (const HandleRow &handle : handles)
        tallies.insert(handle.rowid, {});
    for (const MessageFacts &message : messages.rows()) {
        const auto tally = message.hasHandle ? tallies.find(message.handle) : tallies.end();
        if (tally == tallies.end())
            continue;
        tally->dates.add(message.optionalDate());
        tally->oneToOne = tally->oneToOne || !message.inChat || message.inOneToOneChat;
    }
    QList<HandleRow> rows;
    for (HandleRow handle : handles) {
        const Tally &tally = tallies[handle.rowid];
        if (tally.dates.hasRows && tally.oneToOne) {
            handle.lastDate = tally.dates.value;
            rows.append(handle);
        }
    }
    sortNewestFirst(rows);
    return rows;
}

QList<HandleRow> handlesWithOwnChats(const QList<HandleRow> &handles, const QHash<qint64, ChatFacts> &chats)
{
    QHash<QString, LatestDate> byIdentifier;
    for (const ChatFacts &chat : chats) {
        if (chat.identifier)
            byIdentifier[*chat.identifier].add(chat.messages);
    }
    QList<HandleRow> rows;
    for (HandleRow handle : handles) {
        const auto dates = byIdentifier.constFind(handle.address);
        if (dates != byIdentifier.cend() && dates->hasRows) {
            handle.lastDate = dates->value;
            rows.append(handle);
        }
    }
    sortNewestFirst(rows);
    return rows;
}

QList<GroupRow> groupChats(const QHash<qint64, ChatFacts> &chats)
{
    QList<GroupRow> rows;
    for (auto chat = chats.cbegin(); chat != chats.cend(); ++chat) {
        if (chat->isGroup && chat->messages.hasRows && chat->memberCount > 1)
            rows.append(
                {chat.key(), *chat->identifier, chat->displayName, chat->service, chat->messages.value});
    }
    std::sort(rows.begin(), rows.end(),
              [](const GroupRow &a, const GroupRow &b) { return a.rowid < b.rowid; });
    sortNewestFirst(rows);
    return rows;
}

// The working map, in insertion order.
class ConversationMap {
public:
    bool contains(const QString &key) const { return index_.contains(key); }

    // The first row for an address wins the handle; a later date wins the date.
    void addOrMerge(const HandleRow &row)
    {
        const std::optional<QDateTime> date = AppleTimestamp::optionalDate(row.lastDate);
        const auto existing = index_.constFind(row.address);
        if (existing == index_.cend()) {
            add({.handle = {.id = row.address, .service = row.service}, .lastDate = date});
            return;
        }
        Conversation &entry = entries_[*existing];
        if (!date || (entry.lastDate && !(*date > *entry.lastDate)))
            return;
        entry = {.handle = entry.handle, .lastDate = date};
    }

    void add(Conversation conversation)
    {
        index_.insert(conversation.handle.id, entries_.size());
        entries_.append(std::move(conversation));
    }

    // Dated entries newest first, undated last.
    QList<Conversation> sorted() &&
    {
        std::stable_sort(entries_.begin(), entries_.end(), [](const Conversation &a, const Conversation &b) {
            return a.lastDate && (!b.lastDate || *a.lastDate > *b.lastDate);
        });
        return std::move(entries_);
    }

private:
    QList<Conversation> entries_;
    QHash<QString, qsizetype> index_;
};

QStringList membersOf(SQLite::Statement &statement, qint64 chatRowId)
{
    statement.reset();
    statement.bind(1, static_cast<int64_t>(chatRowId));
    QStringList members;
    while (statement.executeStep())
        members.append(LibrarySql::text(statement.getColumn(0)));
    return members;
}

void addGroups(SQLite::Database &db, const QList<GroupRow> &groups, ConversationMap &map)
{
    SQLite::Statement members(
        db, "SELECT h.id FROM chat_handle_join chj JOIN handle h ON h.ROWID = chj.handle_id "
            "WHERE chj.chat_id = ?");
    for (const GroupRow &group : groups) {
        if (map.contains(group.identifier))
            continue;
        const QStringList participants = membersOf(members, group.rowid);
        std::optional<QString> displayName = group.displayName;
        if (!displayName || displayName->isEmpty())
            displayName =
                participants.first(std::min<qsizetype>(3, participants.size())).join(QStringLiteral(", "));
        Conversation conversation;
        conversation.handle = {.id = group.identifier, .service = group.service, .isGroup = true};
        conversation.handle.displayName = displayName;
        conversation.lastDate = AppleTimestamp::optionalDate(group.lastDate);
        conversation.participants = participants;
        conversation.chatRowId = group.rowid;
        map.add(std::move(conversation));
    }
}

} // namespace

ListingRows readRows(SQLite::Database &db)
{
    QHash<qint64, ChatFacts> chats = readChats(db);
    MessageTable messages(db);
    joinChatsAndMessages(db, chats, messages);
    const QList<HandleRow> handles = readHandles(db);
    return {handlesWithOwnMessages(handles, messages), handlesWithOwnChats(handles, chats),
            groupChats(chats)};
}

QList<Conversation> list(SQLite::Database &db)
{
    SQLite::Transaction snapshot(db); // every table read from the same state
    const ListingRows rows = readRows(db);
    ConversationMap map;
    for (const HandleRow &row : rows.ownMessages)
        map.addOrMerge(row);
    for (const HandleRow &row : rows.ownChats)
        map.addOrMerge(row);
    addGroups(db, rows.groups, map);
    return std::move(map).sorted();
}

} // namespace ConversationListing
