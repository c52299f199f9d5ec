#include "services/library/library_schema.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace LibrarySchema {

namespace {

struct Table {
    const char *name;
    bool required;
    std::vector<const char *> columns; // the ones the application reads
};

// ROWID first where the application reads it.
const std::array<Table, 7> kTables{{
    {"message",
     true,
     {"ROWID", "text", "handle_id", "attributedBody", "date", "is_from_me", "date_edited", "date_retracted",
      "message_summary_info", "guid", "service", "item_type", "group_action_type", "other_handle", "group_title",
      "share_status", "balloon_bundle_id", "payload_data", "expressive_send_style_id", "is_audio_message",
      "is_played", "thread_originator_guid", "associated_message_guid", "associated_message_type",
      "associated_message_emoji"}},
    {"handle", true, {"ROWID", "id", "service"}},
    {"chat", false, {"ROWID", "chat_identifier", "display_name", "service_name"}},
    {"attachment", false, {"ROWID", "filename", "mime_type", "transfer_name", "is_sticker"}},
    {"chat_message_join", false, {"chat_id", "message_id", "message_date"}},
    {"chat_handle_join", false, {"chat_id", "handle_id"}},
    {"message_attachment_join", false, {"message_id", "attachment_id"}},
}};

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The table's columns in lower case; empty when there is no such table.
std::set<std::string> columnsOf(SQLite::Database &db, const char *table)
{
    SQLite::Statement info(db, "SELECT name FROM pragma_table_info(?, 'main')");
    info.bind(1, table);
    std::set<std::string> columns;
    while (info.executeStep())
        columns.insert(lower(info.getColumn(0).getString()));
    return columns;
}

bool isRowId(const char *column)
{
    return lower(column) == "rowid";
}

void emptyTable(SQLite::Database &db, const Table &table)
{
    std::string sql = std::string("CREATE TEMP TABLE ") + table.name + " (";
    for (const char *column : table.columns)
        sql += std::string(column) + (isRowId(column) ? " INTEGER PRIMARY KEY, " : ", ");
    sql.resize(sql.size() - 2);
    db.exec(sql + ")");
}

void viewWithNulls(SQLite::Database &db, const Table &table, const std::set<std::string> &present)
{
    std::string nulls;
    for (const char *column : table.columns) {
        if (!isRowId(column) && !present.contains(lower(column)))
            nulls += std::string(", NULL AS ") + column;
    }
    if (nulls.empty())
        return;
    // A view has no row id of its own: it must be one of its columns.
    const char *rowId = present.contains("rowid") ? "" : "rowid AS ROWID, ";
    db.exec(std::string("CREATE TEMP VIEW ") + table.name + " AS SELECT " + rowId + "*" + nulls +
            " FROM main." + table.name);
}

} // namespace

void adapt(SQLite::Database &db)
{
    for (const Table &table : kTables) {
        const std::set<std::string> present = columnsOf(db, table.name);
        if (present.empty() && table.required)
            throw NotAMessagesLibrary();
        if (present.empty())
            emptyTable(db, table);
        else
            viewWithNulls(db, table, present);
    }
}

} // namespace LibrarySchema
