/*
 * Reads the message rows whose associated guid names another message, reduces them to those still
 * in force and hangs them on messages. Both entry points gather rows through rowsNaming(), pass
 * them through standing() and convert the survivors with reactionOf(). attachStanding() starts
 * from the shown messages and looks for what names them; attachStrays() starts from rows met in
 * the conversation and keeps those whose target is not shown.
 */
#include "services/library/reaction_folding.h"

#include "models/apple_timestamp.h"
#include "models/message_text.h"
#include "models/message_wording.h"
#include "services/library/attachment_details.h"
#include "services/library/folded_rows.h"
#include "services/library/row_stepper.h"
#include "services/library/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace {

// Beyond this many messages, the whole index on associated_message_guid is read once
// rather than sought message by message.
constexpr qsizetype kManyMessages = 2000;
constexpr qsizetype kKeysPerStatement = 500;

// rowsNaming() reads these by position, so the order here must match its getColumn() numbers 0 to
// 7.
constexpr const char *kRowColumns = "ROWID, date, is_from_me, handle_id, associated_message_guid, "
                                    "associated_message_type, associated_message_emoji, text";

// One reaction per person on each part, and one vote per person in a poll: a later one
// replaces the earlier.
bool isPerPersonState(int type)
{
    return (type >= 2000 && type <= 2007) || (type >= 3000 && type <= 3007) || type == 4000;
}

// "p:N/GUID" (N the part) or "bp:GUID" (a balloon): the guid and the part.
std::pair<QString, int> targetOf(const QString &key)
{
    // For "p:2/ABC" the slash is at 3, giving guid ABC and part 2. With no digits before the
    // slash, as in "p:/ABC", the whole key is returned as the guid, with part 0.
    if (key.startsWith(QLatin1String("p:"))) {
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash > 2)
            return {key.mid(slash + 1), key.mid(2, slash - 2).toInt()};
    }
    if (key.startsWith(QLatin1String("bp:")))
        return {key.mid(3), 0};
    return {key, 0};
}

// The keys a message's reactions can carry: one per part (its attachments and its text)
// and the balloon's.
QList<QString> keysOf(const Message &message)
{
    // A message with two attachments yields parts 0 to 3 and the balloon key, five keys in all.
    QList<QString> keys{QStringLiteral("bp:") + message.guid};
    for (qsizetype part = 0; part <= message.attachments.size() + 1; ++part)
        keys.append(QStringLiteral("p:%1/").arg(part) + message.guid);
    return keys;
}

bool hasWords(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return !c.isSpace() && c != QChar(0xFFFC) && c != QChar::ReplacementCharacter;
    });
}

} // namespace

struct ReactionFolding::Row {
    qint64 rowid = 0;
    qint64 stamp = 0; // the stored date, for ordering
    QDateTime date{};
    bool isFromMe = false;
    qint64 handleId = 0;
    QString key{};
    QString target{};
    int part = 0;
    int type = 0;
    std::optional<QString> emoji{};
    std::optional<QString> text{};
};

ReactionFolding::ReactionFolding(SQLite::Database &db, std::optional<QString> messagesFolder)
    : db_(db), messagesFolder_(std::move(messagesFolder)), handles_(db)
{
}

// Runs one statement per batch of keys: 1200 keys take three, with 500, 500 and 200 placeholders.
// An empty list runs none and returns no rows. The rows come back in no set order; standing()
// sorts them.
QList<ReactionFolding::Row> ReactionFolding::rowsNaming(const QList<QString> &keys)
{
    QList<Row> rows;
    for (qsizetype from = 0; from < keys.size(); from += kKeysPerStatement) {
        const qsizetype count = std::min(kKeysPerStatement, keys.size() - from);
        SQLite::Statement statement(db_, std::string("SELECT ") + kRowColumns +
                                             " FROM message WHERE associated_message_guid IN (" +
                                             LibrarySql::placeholders(int(count)) + ") AND " +
                                             FoldedRows::kCondition);
        for (qsizetype i = 0; i < count; ++i)
            statement.bind(int(i) + 1, keys.at(from + i).toStdString());
        while (statement.executeStep()) {
            using namespace LibrarySql;
            // A missing date becomes stamp 0, which places the row before those with a positive
            // date in standing().
            Row row{.rowid = statement.getColumn(0).getInt64(),
                    .stamp = optionalInt(statement.getColumn(1)).value_or(0),
                    .date = AppleTimestamp::messageDate(optionalInt(statement.getColumn(1))),
                    .isFromMe = optionalInt(statement.getColumn(2)) == 1,
                    .handleId = optionalInt(statement.getColumn(3)).value_or(0),
                    .key = text(statement.getColumn(4)),
                    .type = int(optionalInt(statement.getColumn(5)).value_or(0)),
                    .emoji = optionalText(statement.getColumn(6)),
                    .text = optionalText(statement.getColumn(7))};
            std::tie(row.target, row.part) = targetOf(row.key);
            rows.append(std::move(row));
        }
    }
    return rows;
}

// The result can hold rows that were not asked for, so callers must match it against their own
// targets or row ids again. A row id that no longer exists adds no key. The set keeps a shared key
// from landing in two batches, which would return its rows twice.
QList<ReactionFolding::Row> ReactionFolding::rowsWithIds(const QList<qint64> &rowids)
{
    // Read by their keys, so that every row naming the same part comes along.
    QSet<QString> keys;
    SQLite::Statement key(db_, "SELECT associated_message_guid FROM message WHERE ROWID = ?");
    for (qint64 rowid : rowids) {
        key.reset();
        key.bind(1, static_cast<int64_t>(rowid));
        if (key.executeStep())
            keys.insert(LibrarySql::text(key.getColumn(0)));
    }
    return rowsNaming(QList<QString>(keys.cbegin(), keys.cend()));
}

// Walks the rows from oldest to newest and remembers the index of the current state per person. If
// someone gives 2001 at stamp 10, 3001 at 20 and 2003 at 30, the second clears the first and
// itself, and only the third stands. Types outside isPerPersonState(), such as 1000, skip the
// contest and always stand.
QList<ReactionFolding::Row> ReactionFolding::standing(QList<Row> rows)
{
    // The row id breaks ties between equal dates, so the outcome does not depend on the order of
    // reading.
    std::sort(rows.begin(), rows.end(),
              [](const Row &a, const Row &b) { return std::tie(a.stamp, a.rowid) < std::tie(b.stamp, b.rowid); });
    QHash<QString, qsizetype> latest;
    QList<bool> stands(rows.size(), true);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        if (!isPerPersonState(row.type))
            continue;
        // One state per sender, message and part.
        const QString person = row.target + QLatin1Char('/') + QString::number(row.part) +
                               (row.type == 4000 ? QStringLiteral("/vote/") : QStringLiteral("/")) +
                               (row.isFromMe ? QStringLiteral("me") : QString::number(row.handleId));
        // The latest row is the state: a removal leaves none.
        if (const auto earlier = latest.constFind(person); earlier != latest.cend())
            stands[*earlier] = false;
        // A removal clears whatever state is held under the same key, without comparing which
        // reaction it names. The entry goes too, so a later reaction starts afresh.
        if (row.type >= 3000 && row.type <= 3007) {
            stands[i] = false;
            latest.remove(person);
            continue;
        }
        latest.insert(person, i);
    }
    QList<Row> kept;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (stands.at(i))
            kept.append(rows.at(i));
    }
    return kept;
}

MessageReaction ReactionFolding::reactionOf(const Row &row)
{
    MessageReaction reaction{.rowid = row.rowid,
                             .type = row.type,
                             .emoji = MessageWording::reactionEmoji(row.type, row.emoji.value_or(QString())),
                             .sender = {.isMe = row.isFromMe, .handle = row.isFromMe ? QString() : handles_.of(row.handleId)},
                             .date = row.date,
                             .part = row.part,
                             .storedText = MessageText::clean(row.text)};
    // A sticker's row holds only an object replacement character: no words of its own.
    if (reaction.storedText && !hasWords(*reaction.storedText))
        reaction.storedText = std::nullopt;
    if (row.type == 1000 || row.type == 2007)
        reaction.stickerPath = AttachmentDetailsReader(db_, messagesFolder_).of(row.rowid).path;
    return reaction;
}

// Indexes the messages by guid, fetches candidate rows by one of two routes, then appends each
// standing row to its target in date order. Messages without a guid cannot be named and receive
// nothing.
void ReactionFolding::attachStanding(QList<Message> &messages)
{
    QHash<QString, qsizetype> byGuid;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (!messages.at(i).guid.isEmpty())
            byGuid.insert(messages.at(i).guid, i);
    }
    if (byGuid.isEmpty())
        return;
    QList<Row> rows;
    if (messages.size() > kManyMessages) {
        QList<qint64> naming;
        // The condition leaves out rows whose key is NULL, which name no message.
        RowStepper index(db_, "SELECT ROWID, associated_message_guid FROM message WHERE associated_message_guid > ''");
        while (index.step()) {
            if (byGuid.contains(targetOf(index.text(1)).first))
                naming.append(index.integer(0));
        }
        rows = rowsWithIds(naming);
    } else {
        QList<QString> keys;
        for (const Message &message : std::as_const(messages)) {
            if (!message.guid.isEmpty())
                keys += keysOf(message);
        }
        rows = rowsNaming(keys);
    }
    for (const Row &row : standing(std::move(rows))) {
        if (const auto target = byGuid.constFind(row.target); target != byGuid.cend())
            messages[*target].reactions.append(reactionOf(row));
    }
}

// Judges the followers together with the other rows under their keys, so a follower replaced or
// removed by a row outside the list does not appear as a stray. Each follower's index must be
// valid for the messages given.
void ReactionFolding::attachStrays(QList<Message> &messages, const QList<Follower> &followers,
                                   const std::function<bool(qint64 targetRowId)> &isShownElsewhere)
{
    if (followers.isEmpty())
        return;
    QSet<QString> shownGuids;
    for (const Message &message : std::as_const(messages))
        shownGuids.insert(message.guid);
    QHash<qint64, qsizetype> afterOf;
    QList<qint64> rowids;
    for (const Follower &follower : followers) {
        afterOf.insert(follower.rowid, follower.after);
        rowids.append(follower.rowid);
    }
    SQLite::Statement target(db_, "SELECT ROWID FROM message WHERE guid = ?");
    // Remembers the answer per target guid, so ten reactions to one message cost one query and at
    // most one call of isShownElsewhere. A guid found in no row counts as not shown, which makes
    // its reactions strays.
    QHash<QString, bool> shownElsewhere;
    for (const Row &row : standing(rowsWithIds(rowids))) {
        const auto after = afterOf.constFind(row.rowid);
        if (after == afterOf.cend() || shownGuids.contains(row.target))
            continue;
        if (!shownElsewhere.contains(row.target)) {
            target.reset();
            target.bind(1, row.target.toStdString());
            shownElsewhere.insert(row.target, target.executeStep() && isShownElsewhere(target.getColumn(0).getInt64()));
        }
        if (!shownElsewhere.value(row.target))
            messages[*after].strayReactions.append(reactionOf(row));
    }
}
