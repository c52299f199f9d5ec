#include "plain_queries.h"

#include "models/apple_timestamp.h"
#include "models/conversation_key.h"
#include "models/message_text.h"
#include "models/search_query.h"
#include "services/library/app_cards.h"
#include "services/library/attributed_body_parser.h"
#include "services/library/attachment_details.h"

#include <SQLiteCpp/Statement.h>

#include <QStringList>

namespace PlainQueries {

namespace {

std::optional<qint64> optionalInt(const SQLite::Column &column)
{
    return column.isNull() ? std::nullopt : std::optional(column.getInt64());
}

std::optional<QString> optionalText(const SQLite::Column &column)
{
    return column.isNull() ? std::nullopt : std::optional(QString::fromStdString(column.getString()));
}

QList<qint64> ids(SQLite::Database &db, const char *sql, const QString &key)
{
    SQLite::Statement statement(db, sql);
    statement.bind(1, key.toStdString());
    QList<qint64> found;
    while (statement.executeStep())
        found.append(statement.getColumn(0).getInt64());
    return found;
}

QString numbers(const QList<qint64> &values)
{
    QStringList parts;
    for (qint64 value : values)
        parts.append(QString::number(value));
    return parts.join(QLatin1Char(','));
}

QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

QList<ConversationListing::HandleRow> handleRows(SQLite::Database &db, const char *sql)
{
    SQLite::Statement statement(db, sql);
    QList<ConversationListing::HandleRow> rows;
    while (statement.executeStep()) {
        rows.append({statement.getColumn(0).getInt64(),
                     QString::fromStdString(statement.getColumn(1).getString()),
                     QString::fromStdString(statement.getColumn(2).getString()),
                     optionalInt(statement.getColumn(3))});
    }
    return rows;
}

constexpr const char *kFullColumns = "m.ROWID, m.date, m.is_from_me, m.text, m.attributedBody, m.handle_id, "
                                     "m.date_edited, m.date_retracted, m.message_summary_info";

// The scope and date conditions with ids and dates written into the text; absent when
// the scope names nothing in the library.
std::optional<QString> scopeCondition(SQLite::Database &db, const LibrarySearchScope &scope)
{
    QString condition;
    if (scope.conversationKey) {
        const QList<qint64> handles =
            ids(db, "SELECT ROWID FROM handle WHERE id = ?", *scope.conversationKey);
        const QList<qint64> chats =
            ids(db, "SELECT DISTINCT ROWID FROM chat WHERE chat_identifier = ?", *scope.conversationKey);
        if (scope.fromPerson) {
            if (handles.isEmpty())
                return std::nullopt;
            condition = QStringLiteral(" AND m.handle_id IN (%1) AND m.is_from_me = 0").arg(numbers(handles));
        } else {
            QStringList parts;
            if (!handles.isEmpty())
                parts.append(QStringLiteral("m.handle_id IN (%1)").arg(numbers(handles)));
            if (!chats.isEmpty())
                parts.append(
                    QStringLiteral("m.ROWID IN (SELECT cmj.message_id FROM chat_message_join cmj WHERE "
                                   "cmj.chat_id IN (%1))")
                        .arg(numbers(chats)));
            if (parts.isEmpty())
                return std::nullopt;
            condition = QStringLiteral(" AND (%1)").arg(parts.join(QStringLiteral(" OR ")));
        }
    }
    if (scope.start)
        condition +=
            QStringLiteral(" AND m.date >= %1").arg(AppleTimestamp::toAppleNanoseconds(*scope.start));
    if (scope.end)
        condition += QStringLiteral(" AND m.date <= %1").arg(AppleTimestamp::rangeEndNanoseconds(*scope.end));
    return condition;
}

} // namespace

ConversationListing::ListingRows listingRows(SQLite::Database &db)
{
    ConversationListing::ListingRows rows;
    rows.ownMessages = handleRows(
        db,
        "SELECT h.ROWID AS handle_rowid, h.id AS handle_id, h.service, MAX(m.date) AS last_date FROM handle "
        "h "
        "JOIN message m ON m.handle_id = h.ROWID LEFT JOIN chat_message_join cmj ON cmj.message_id = m.ROWID "
        "LEFT JOIN chat c ON c.ROWID = cmj.chat_id GROUP BY h.ROWID "
        "HAVING SUM(CASE WHEN COALESCE(c.chat_identifier, '') NOT LIKE 'chat%' THEN 1 ELSE 0 END) > 0 "
        "ORDER BY last_date DESC, h.ROWID");
    rows.ownChats = handleRows(
        db, "SELECT h.ROWID AS handle_rowid, h.id AS handle_id, h.service, MAX(m.date) AS last_date FROM "
            "handle h "
            "JOIN chat c ON c.chat_identifier = h.id JOIN chat_message_join cmj ON cmj.chat_id = c.ROWID "
            "JOIN message m ON m.ROWID = cmj.message_id GROUP BY h.ROWID ORDER BY last_date DESC, h.ROWID");
    SQLite::Statement groups(
        db, "SELECT c.ROWID AS chat_rowid, c.chat_identifier, c.display_name, c.service_name, MAX(m.date) AS "
            "last_date FROM chat c JOIN chat_message_join cmj ON cmj.chat_id = c.ROWID JOIN message m ON "
            "m.ROWID = cmj.message_id WHERE c.chat_identifier LIKE 'chat%' GROUP BY c.ROWID "
            "HAVING (SELECT COUNT(DISTINCT handle_id) FROM chat_handle_join WHERE chat_id = c.ROWID) != 1 "
            "OR (SELECT COUNT(*) FROM handle WHERE ROWID IN (SELECT handle_id FROM chat_handle_join WHERE "
            "chat_id = c.ROWID UNION SELECT m2.handle_id FROM chat_message_join j2 JOIN message m2 ON "
            "m2.ROWID = j2.message_id WHERE j2.chat_id = c.ROWID)) > 1 "
            "ORDER BY last_date DESC, c.ROWID");
    while (groups.executeStep()) {
        rows.groups.append(
            {groups.getColumn(0).getInt64(), QString::fromStdString(groups.getColumn(1).getString()),
             optionalText(groups.getColumn(2)), QString::fromStdString(groups.getColumn(3).getString()),
             optionalInt(groups.getColumn(4))});
    }
    return rows;
}

void PrintTo(const ConversationListing::ListingRows &rows, std::ostream *out)
{
    const auto date = [](const std::optional<qint64> &value) { return value ? std::to_string(*value) : "-"; };
    for (const auto *list : {&rows.ownMessages, &rows.ownChats}) {
        *out << "\n handles:";
        for (const ConversationListing::HandleRow &row : *list)
            *out << " " << row.rowid << "/" << row.address.toStdString() << "/" << date(row.lastDate);
    }
    *out << "\n groups:";
    for (const ConversationListing::GroupRow &row : rows.groups)
        *out << " " << row.rowid << "/" << row.identifier.toStdString() << "/" << date(row.lastDate);
}

QList<qint64> messageIds(SQLite::Database &db, const ConversationRange &range, bool newestFirst,
                         std::optional<int> limit, int offset)
{
    // Each date as the instant it stands for, in nanoseconds: old libraries stored seconds.
    const QString instant = QStringLiteral("(CASE WHEN m.date > 0 AND m.date < %1 THEN m.date * 1000000000 "
                                           "ELSE m.date END)")
                                .arg(AppleTimestamp::kSecondsBelow);
    const QString columns =
        QLatin1String(kFullColumns) + QStringLiteral(", ") + instant + QStringLiteral(" AS instant");
    QString dates;
    QList<qint64> dateValues;
    if (range.start) {
        dates += QStringLiteral(" AND %1 >= ?").arg(instant);
        dateValues.append(AppleTimestamp::toAppleNanoseconds(*range.start));
    }
    if (range.end) {
        dates += QStringLiteral(" AND %1 <= ?").arg(instant);
        dateValues.append(AppleTimestamp::rangeEndNanoseconds(*range.end));
    }
    // Reactions, stickers and votes are shown on the messages they name.
    dates += QStringLiteral(" AND NOT (COALESCE(m.associated_message_guid, '') != '' AND "
                            "COALESCE(m.associated_message_type, 0) != 0)");
    const QString direction = newestFirst ? QStringLiteral("DESC") : QStringLiteral("ASC");
    QString sql;
    QList<qint64> values;
    if (range.isGroup && range.chatRowId) {
        sql =
            QStringLiteral("SELECT DISTINCT %1 FROM message m JOIN chat_message_join cmj ON cmj.message_id = "
                           "m.ROWID WHERE cmj.chat_id = ?%2 ORDER BY instant %3, m.ROWID %3")
                .arg(columns, dates, direction);
        values = QList<qint64>{*range.chatRowId} + dateValues;
    } else {
        const QList<qint64> handles = ids(db, "SELECT ROWID FROM handle WHERE id = ?", range.key);
        const QList<qint64> chats =
            ids(db, "SELECT DISTINCT ROWID FROM chat WHERE chat_identifier = ?", range.key);
        if (handles.isEmpty())
            return {};
        sql = QStringLiteral("SELECT DISTINCT %1 FROM message m WHERE m.handle_id IN (%2)%3")
                  .arg(columns, placeholders(handles.size()), dates);
        values = handles + dateValues;
        if (!chats.isEmpty()) {
            sql += QStringLiteral(" UNION SELECT DISTINCT %1 FROM message m JOIN chat_message_join cmj ON "
                                  "cmj.message_id = m.ROWID WHERE cmj.chat_id IN (%2)%3")
                       .arg(columns, placeholders(chats.size()), dates);
            values += chats + dateValues;
        }
        sql += QStringLiteral(" ORDER BY instant %1, ROWID %1").arg(direction);
    }
    sql += QStringLiteral(" LIMIT ? OFFSET ?");
    values << limit.value_or(-1) << offset;
    SQLite::Statement statement(db, sql.toStdString());
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i + 1, static_cast<int64_t>(values.at(i)));
    QList<qint64> found;
    while (statement.executeStep())
        found.append(statement.getColumn(0).getInt64());
    return found;
}

QList<Hit> attachmentMatches(SQLite::Database &db, const QList<qint64> &rowIds,
                             const LibrarySearchScope &scope)
{
    const std::optional<QString> condition = scopeCondition(db, scope);
    if (!condition)
        return {};
    const QString sql =
        QStringLiteral(
            "SELECT m.ROWID, COALESCE(h.id, ''), COALESCE(c.chat_identifier, ''), c.display_name, "
            "MIN(cmj.chat_id) FROM message m LEFT JOIN handle h ON m.handle_id = h.ROWID LEFT JOIN "
            "chat_message_join cmj ON cmj.message_id = m.ROWID LEFT JOIN chat c ON c.ROWID = cmj.chat_id "
            "WHERE m.ROWID IN (%1) AND (m.date_retracted IS NULL OR m.date_retracted = 0)%2 GROUP BY "
            "m.ROWID ORDER BY m.ROWID")
            .arg(numbers(rowIds), *condition);
    SQLite::Statement statement(db, sql.toStdString());
    QList<Hit> hits;
    while (statement.executeStep()) {
        const QString handle = QString::fromStdString(statement.getColumn(1).getString());
        const QString chat = QString::fromStdString(statement.getColumn(2).getString());
        if (handle.isEmpty() && chat.isEmpty())
            continue;
        hits.append(
            {statement.getColumn(0).getInt64(), ConversationKey::of(chat, handle),
             ConversationKey::isGroupChatId(chat) ? optionalText(statement.getColumn(3)) : std::nullopt});
    }
    return hits;
}

LibraryFingerprint fingerprint(SQLite::Database &db)
{
    SQLite::Statement statement(
        db, "SELECT (SELECT MAX(ROWID) FROM message) AS newest_message, (SELECT MAX(ROWID) "
            "FROM attachment) AS newest_attachment, (SELECT COUNT(*) FROM attachment) AS "
            "attachments, (SELECT MAX(date_edited) FROM message) AS latest_edit, (SELECT "
            "MAX(date_retracted) FROM message) AS latest_unsend");
    statement.executeStep();
    return {.attachments = statement.getColumn(2).getInt64(),
            .latestEdit = optionalInt(statement.getColumn(3)),
            .latestUnsend = optionalInt(statement.getColumn(4)),
            .newestAttachment = optionalInt(statement.getColumn(1)),
            .newestMessage = optionalInt(statement.getColumn(0))};
}

QList<Hit> search(SQLite::Database &db, const QString &query, const LibrarySearchScope &scope,
                  bool attachmentsOnly)
{
    const QStringList needles = SearchQuery::parse(query).needles();
    if (needles.isEmpty())
        return {};
    const std::optional<QString> scoped = scopeCondition(db, scope);
    if (!scoped)
        return {};
    QString condition = *scoped;
    if (attachmentsOnly)
        condition +=
            QStringLiteral(" AND EXISTS (SELECT 1 FROM message_attachment_join maj WHERE maj.message_id = "
                           "m.ROWID)");
    QStringList likes;
    for (qsizetype i = 0; i < needles.size(); ++i)
        likes.append(QStringLiteral("m.text LIKE ? ESCAPE '\\'"));
    const QString sql =
        QStringLiteral(
            "SELECT m.ROWID, m.date, m.is_from_me, m.text, m.attributedBody, m.date_edited, "
            "COALESCE(h.id, '') AS handle_id, COALESCE(h.service, '') AS handle_service, "
            "COALESCE(c.chat_identifier, '') AS chat_identifier, c.display_name AS chat_display_name, "
            "MIN(cmj.chat_id) AS lowest_chat_id, m.balloon_bundle_id, m.payload_data FROM message m LEFT JOIN "
            "handle h ON m.handle_id = h.ROWID LEFT JOIN chat_message_join cmj ON cmj.message_id = m.ROWID "
            "LEFT JOIN chat c ON c.ROWID = cmj.chat_id WHERE (m.date_retracted IS NULL OR m.date_retracted = "
            "0)%1 AND NOT (COALESCE(m.associated_message_guid, '') != '' AND COALESCE(m.associated_message_type, "
            "0) != 0) AND (%2 OR ((m.text IS NULL OR m.text = '') AND m.attributedBody IS NOT NULL) OR "
            "COALESCE(m.balloon_bundle_id, '') NOT IN ('', 'com.apple.messages.URLBalloonProvider')) GROUP BY "
            "m.ROWID ORDER BY m.date DESC, m.ROWID DESC")
            .arg(condition, likes.join(QStringLiteral(" AND ")));
    SQLite::Statement statement(db, sql.toStdString());
    for (qsizetype i = 0; i < needles.size(); ++i) {
        QString pattern = needles.at(i);
        pattern.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
            .replace(QStringLiteral("%"), QStringLiteral("\\%"))
            .replace(QStringLiteral("_"), QStringLiteral("\\_"));
        statement.bind(int(i) + 1, (QLatin1Char('%') + pattern + QLatin1Char('%')).toStdString());
    }
    AttachmentDetailsReader attachments(db, std::nullopt);
    QList<Hit> hits;
    while (hits.size() < 200 && statement.executeStep()) {
        std::optional<QString> text = optionalText(statement.getColumn(3));
        if (const std::optional<QString> bundle = optionalText(statement.getColumn(11));
            AppCards::isAppMessage(bundle)) {
            // An app message is found by its caption alone.
            const SQLite::Column payload = statement.getColumn(12);
            const QString caption =
                AppCards::read(*bundle, payload.isNull() ? std::nullopt
                                                         : std::optional<QByteArray>(QByteArray(
                                                               static_cast<const char *>(payload.getBlob()),
                                                               payload.getBytes())))
                    .caption;
            bool all = !caption.isEmpty();
            for (const QString &needle : needles)
                all = all && caption.toLower().contains(needle);
            if (!all)
                continue;
            text = caption;
        } else if (!text || text->isEmpty()) {
            const SQLite::Column body = statement.getColumn(4);
            if (body.isNull())
                continue;
            const QByteArray bytes(static_cast<const char *>(body.getBlob()), body.getBytes());
            bool all = true;
            for (const QString &needle : needles)
                all = all && AttributedBodyParser::blobContainsAscii(bytes, needle.toUtf8());
            if (!all)
                continue;
            text = AttributedBodyParser::extractText(bytes);
            if (!text)
                continue;
            for (const QString &needle : needles)
                all = all && text->toLower().contains(needle);
            if (!all)
                continue;
        }
        const QString handle = QString::fromStdString(statement.getColumn(6).getString());
        const QString chat = QString::fromStdString(statement.getColumn(8).getString());
        if (handle.isEmpty() && chat.isEmpty())
            continue;
        const qint64 rowid = statement.getColumn(0).getInt64();
        hits.append(
            {rowid, ConversationKey::of(chat, handle),
             ConversationKey::isGroupChatId(chat) ? optionalText(statement.getColumn(9)) : std::nullopt,
             MessageText::clean(*text), attachmentsOnly ? attachments.of(rowid).description : std::nullopt});
    }
    return hits;
}

} // namespace PlainQueries
