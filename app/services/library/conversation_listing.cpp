#include "services/library/conversation_listing.h"

#include "models/apple_timestamp.h"
#include "services/library/chat_members.h"
#include "services/library/join_dates.h"
#include "services/library/message_marks.h"
#include "services/library/row_stepper.h"
#include "services/library/sql_values.h"

#include <SQLiteCpp/Transaction.h>

#include <QHash>

#include <algorithm>

// The listing is three grouped queries in principle (the person's own messages, the
// person's one-to-one chats, the group chats), each a pass over every message joined to
// its chats. Here no message row is read: a chat's newest date is the top of its
// chat_message_join(chat_id, message_date) index range, a handle's the top of its
// message(handle_id, date) range, and which messages sit in group chats comes from one
// pass over the narrow join table. The tests run the grouped queries against this on
// the same libraries.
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

// Per message: whether it is in a group chat, and whether it is in another chat (one
// that is not a group, or a chat row that is missing).
constexpr quint8 kInGroup = 1;
constexpr quint8 kInOther = 2;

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

// Each chat's newest date: the top of its dated rows in the (chat_id, message_date)
// index, and for join rows without a message_date the newest of their messages' dates.
void dateChats(SQLite::Database &db, QHash<qint64, ChatFacts> &chats)
{
    SQLite::Statement dated(
        db, "SELECT MAX(message_date) FROM chat_message_join WHERE chat_id = ? AND message_date > 0");
    SQLite::Statement undated(
        db, std::string("SELECT COUNT(*), MAX(m.date) FROM chat_message_join cmj JOIN "
                        "message m ON m.ROWID = cmj.message_id WHERE cmj.chat_id = ? AND ") +
                JoinDates::kUndated);
    for (auto chat = chats.begin(); chat != chats.end(); ++chat) {
        dated.reset();
        dated.bind(1, static_cast<int64_t>(chat.key()));
        if (dated.executeStep() && !dated.getColumn(0).isNull())
            chat->messages.add(dated.getColumn(0).getInt64());
        if (!JoinDates::hasUndatedRows(db, chat.key()))
            continue;
        undated.reset();
        undated.bind(1, static_cast<int64_t>(chat.key()));
        if (undated.executeStep() && undated.getColumn(0).getInt64() > 0)
            chat->messages.add(LatestDate{true, LibrarySql::optionalInt(undated.getColumn(1))});
    }
}

// One pass over the join table, in chat order (a covering index), so that each chat
// is looked up once.
MessageMarks markChatMessages(SQLite::Database &db, const QHash<qint64, ChatFacts> &chats)
{
    MessageMarks marks(db);
    RowStepper rows(db, "SELECT chat_id, message_id FROM chat_message_join ORDER BY chat_id");
    std::optional<qint64> chatId;
    quint8 mark = 0;
    while (rows.step()) {
        if (const qint64 id = rows.integer(0); id != chatId) {
            chatId = id;
            const auto chat = chats.constFind(id);
            mark = chat != chats.cend() && chat->isGroup ? kInGroup : kInOther;
        }
        marks.mark(rows.integer(1), mark);
    }
    return marks;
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

// A handle is listed for its own messages when one of them is in no chat or in a chat
// that is not a group; its date is its newest message's. Both come from its
// message(handle_id, date) index range walked newest first, which mostly stops at the
// first message; only a person seen in group chats alone is walked to the end.
QList<HandleRow> handlesWithOwnMessages(SQLite::Database &db, const QList<HandleRow> &handles,
                                        const MessageMarks &marks)
{
    RowStepper messages(db, "SELECT ROWID, date FROM message WHERE handle_id = ? ORDER BY date DESC");
    QList<HandleRow> rows;
    for (HandleRow handle : handles) {
        messages.restart(handle.rowid);
        if (!messages.step())
            continue;
        // NULL dates come last.
        handle.lastDate = messages.isNull(1) ? std::nullopt : std::optional(messages.integer(1));
        do {
            const quint8 mark = marks.of(messages.integer(0));
            if (!(mark & kInGroup) || (mark & kInOther)) {
                rows.append(handle);
                break;
            }
        } while (messages.step());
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

// A group with messages is listed unless it has a single member: the join table names
// exactly one, and no one else wrote in it. One the join table names no one of (its
// rows lost) is listed with whoever can be named.
bool isListedGroup(SQLite::Database &db, qint64 chatRowId, const ChatFacts &chat)
{
    if (!chat.isGroup || !chat.messages.hasRows)
        return false;
    return chat.memberCount != 1 || ChatMembers::of(db, chatRowId).size() > 1;
}

QList<GroupRow> groupChats(SQLite::Database &db, const QHash<qint64, ChatFacts> &chats)
{
    QList<GroupRow> rows;
    for (auto chat = chats.cbegin(); chat != chats.cend(); ++chat) {
        if (isListedGroup(db, chat.key(), *chat))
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

void addGroups(SQLite::Database &db, const QList<GroupRow> &groups, ConversationMap &map)
{
    for (const GroupRow &group : groups) {
        if (map.contains(group.identifier))
            continue;
        QStringList participants;
        for (const ChatMembers::Member &member : ChatMembers::of(db, group.rowid))
            participants.append(member.address);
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
    dateChats(db, chats);
    const MessageMarks marks = markChatMessages(db, chats);
    const QList<HandleRow> handles = readHandles(db);
    return {handlesWithOwnMessages(db, handles, marks), handlesWithOwnChats(handles, chats),
            groupChats(db, chats)};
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
