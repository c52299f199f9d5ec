#include "services/library/sql_order_key.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Values of every storage class, including integers and reals that are equal or differ
// only beyond a double's precision, come out in the order SQLite's ORDER BY gives.
TEST(SqlOrderKeyTest, OrdersValuesAsSqliteDoes)
{
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    db.exec("CREATE TABLE v (id INTEGER PRIMARY KEY, x)");
    db.exec("INSERT INTO v (x) VALUES (NULL), (3), (-1), (2.5), (2), (2.0), ('b'), ('a'), ('ab'), (x'01'), (x'00'),"
            " (9007199254740993), (9007199254740992.0), (-0.5), (NULL), ('10'), (x''), ('')");
    std::vector<std::pair<SqlOrderKey, int64_t>> keys;
    SQLite::Statement all(db, "SELECT id, x FROM v ORDER BY id");
    while (all.executeStep())
        keys.emplace_back(SqlOrderKey(all.getColumn(1)), all.getColumn(0).getInt64());
    std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
        return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
    });

    std::vector<int64_t> ours;
    for (const auto &key : keys)
        ours.push_back(key.second);
    std::vector<int64_t> sqlite;
    SQLite::Statement ordered(db, "SELECT id FROM v ORDER BY x, id");
    while (ordered.executeStep())
        sqlite.push_back(ordered.getColumn(0).getInt64());
    EXPECT_EQ(ours, sqlite);
}
