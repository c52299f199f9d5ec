// The sidebar listing. Goal: ≤ 1.0 s on the million-message library; ≤ 1.5× the floor.
// Floor: the best plan written by hand on the bare C API, reading no message row: the
// chats, their member counts and the handles; each chat's newest date from the top of
// its chat_message_join(chat_id, message_date) index range (join rows without a
// message_date dated from their messages); which messages sit in group chats from one
// pass over the join table; each handle's newest message and whether one of its
// messages is outside group chats from its message(handle_id, date) range walked newest
// first. Before the timing, its rows are checked against the program's.
#include "against_floor.h"
#include "bench_library.h"
#include "raw_sqlite.h"
#include "services/library/conversation_listing.h"
#include "services/library/database_service.h"
#include "services/library/library_connection.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

using ConversationListing::GroupRow;
using ConversationListing::HandleRow;
using ConversationListing::ListingRows;

constexpr double kBudgetMs = 1000;

struct Latest {
    bool hasRows = false;
    std::optional<qint64> date{};

    void add(const Latest &other)
    {
        hasRows = hasRows || other.hasRows;
        if (other.date && (!date || *other.date > *date))
            date = other.date;
    }
};

struct Chat {
    qint64 rowid = 0;
    std::optional<QString> identifier{};
    std::optional<QString> displayName{};
    QString service{};
    bool isGroup = false;
    Latest latest{};
    qint64 members = 0;
};

class Statement {
public:
    Statement(RawSqlite &db, const char *sql)
    {
        sqlite3_prepare_v2(db.handle(), sql, -1, &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(qint64 value)
    {
        sqlite3_reset(statement_);
        sqlite3_bind_int64(statement_, 1, value);
        return *this;
    }
    bool step() { return sqlite3_step(statement_) == SQLITE_ROW; }
    bool isNull(int column) { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    qint64 integer(int column) { return sqlite3_column_int64(statement_, column); }
    std::optional<qint64> optionalInteger(int column)
    {
        return isNull(column) ? std::nullopt : std::optional(integer(column));
    }
    std::optional<QString> optionalText(int column)
    {
        if (isNull(column))
            return std::nullopt;
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement_, column)),
                                 sqlite3_column_bytes(statement_, column));
    }
    QString text(int column) { return optionalText(column).value_or(QString()); }

private:
    sqlite3_stmt *statement_ = nullptr;
};

template <typename Row> void newestFirst(QList<Row> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.lastDate && (!b.lastDate || *a.lastDate > *b.lastDate);
    });
}

QList<Chat> readChats(RawSqlite &db)
{
    QList<Chat> chats;
    Statement rows(db, "SELECT ROWID, chat_identifier, display_name, service_name FROM chat ORDER BY ROWID");
    while (rows.step()) {
        Chat chat{rows.integer(0), rows.optionalText(1), rows.optionalText(2), rows.text(3)};
        chat.isGroup =
            chat.identifier && chat.identifier->startsWith(QLatin1String("chat"), Qt::CaseInsensitive);
        chats.append(chat);
    }
    Statement members(db, "SELECT COUNT(DISTINCT handle_id) FROM chat_handle_join WHERE chat_id = ?");
    Statement dated(db,
                    "SELECT MAX(message_date) FROM chat_message_join WHERE chat_id = ? AND message_date > 0");
    Statement undatedNull(db, "SELECT 1 FROM chat_message_join WHERE chat_id = ? AND message_date IS NULL");
    Statement undatedZero(db, "SELECT 1 FROM chat_message_join WHERE chat_id = ? AND message_date <= 0");
    Statement undated(db,
                      "SELECT COUNT(*), MAX(m.date) FROM chat_message_join j JOIN message m ON m.ROWID = "
                      "j.message_id WHERE j.chat_id = ? AND (j.message_date IS NULL OR j.message_date <= 0)");
    for (Chat &chat : chats) {
        members.bind(chat.rowid).step();
        chat.members = members.integer(0);
        dated.bind(chat.rowid).step();
        chat.latest = {!dated.isNull(0), dated.optionalInteger(0)};
        if (undatedNull.bind(chat.rowid).step() || undatedZero.bind(chat.rowid).step()) {
            undated.bind(chat.rowid).step();
            if (undated.integer(0) > 0)
                chat.latest.add({true, undated.optionalInteger(1)});
        }
    }
    return chats;
}

// Per message row id: 1 in a group chat, 2 in another chat.
std::vector<quint8> chatMarks(RawSqlite &db, const QList<Chat> &chats, qint64 &first)
{
    Statement ends(db, "SELECT (SELECT MIN(ROWID) FROM message), (SELECT MAX(ROWID) FROM message)");
    ends.step();
    first = ends.integer(0);
    std::vector<quint8> marks(size_t(ends.integer(1) - first + 1), 0);
    QHash<qint64, bool> isGroup;
    for (const Chat &chat : chats)
        isGroup.insert(chat.rowid, chat.isGroup);
    Statement rows(db, "SELECT chat_id, message_id FROM chat_message_join");
    while (rows.step()) {
        const qint64 at = rows.integer(1) - first;
        if (at >= 0 && at < qint64(marks.size()))
            marks[size_t(at)] |= isGroup.value(rows.integer(0)) ? 1 : 2;
    }
    return marks;
}

ListingRows listingFloor(const QString &path)
{
    RawSqlite db(path);
    Statement begin(db, "BEGIN");
    begin.step();
    const QList<Chat> chats = readChats(db);
    qint64 first = 0;
    const std::vector<quint8> marks = chatMarks(db, chats, first);
    ListingRows rows;
    Statement handles(db, "SELECT ROWID, id, service FROM handle ORDER BY ROWID");
    Statement messages(db, "SELECT ROWID, date FROM message WHERE handle_id = ? ORDER BY date DESC");
    while (handles.step()) {
        HandleRow handle{handles.integer(0), handles.text(1), handles.text(2)};
        if (messages.bind(handle.rowid).step()) {
            HandleRow own = handle;
            own.lastDate = messages.optionalInteger(1);
            do {
                const quint8 mark = marks[size_t(messages.integer(0) - first)];
                if (!(mark & 1) || (mark & 2)) {
                    rows.ownMessages.append(own);
                    break;
                }
            } while (messages.step());
        }
        Latest named;
        for (const Chat &chat : chats) {
            if (chat.identifier == handle.address)
                named.add(chat.latest);
        }
        if (named.hasRows) {
            handle.lastDate = named.date;
            rows.ownChats.append(handle);
        }
    }
    for (const Chat &chat : chats) {
        if (chat.isGroup && chat.latest.hasRows && chat.members > 1)
            rows.groups.append(
                {chat.rowid, *chat.identifier, chat.displayName, chat.service, chat.latest.date});
    }
    newestFirst(rows.ownMessages);
    newestFirst(rows.ownChats);
    newestFirst(rows.groups);
    Statement end(db, "COMMIT");
    end.step();
    return rows;
}

void getConversations(benchmark::State &state)
{
    const QString path = BenchLibrary::get().database;
    const DatabaseService service(path);
    if (ConversationListing::readRows(*LibraryConnection::open(path)) != listingFloor(path)) {
        state.SkipWithError("the floor's rows differ from the program's");
        return;
    }
    againstFloor(
        state, kBudgetMs, [&] { benchmark::DoNotOptimize(service.getConversations().result()); },
        [&] { benchmark::DoNotOptimize(listingFloor(path)); });
}

} // namespace

BENCHMARK(getConversations)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
