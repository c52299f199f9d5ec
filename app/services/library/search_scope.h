#pragma once

#include "services/library/sql_values.h"
#include "services/library/library_requests.h"

#include <SQLiteCpp/Database.h>

#include <optional>
#include <string>

// The SQL condition ("AND …") that keeps a search inside its scope: one conversation
// (the person's handles and the chats named after the key), or what one person sent
// anywhere. Empty for no scope; absent when the key names nothing in the library, so
// that an unknown key finds nothing rather than everything.
struct SearchScopeCondition {
    std::string sql{};
    LibrarySql::Values values{};

    static std::optional<SearchScopeCondition> of(SQLite::Database &db, const LibrarySearchScope &scope);
};
