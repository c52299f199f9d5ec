#pragma once

#include <SQLiteCpp/Column.h>

#include <QByteArray>

#include <cstdint>

// A column value ordered as SQLite orders it with the BINARY collation: NULL first, then
// numbers by value (integers and reals together), then text, then blobs, bytewise.
// Lets rows read in table order be put in an ORDER BY's order in memory.
class SqlOrderKey {
public:
    explicit SqlOrderKey(const SQLite::Column &column);

    friend bool operator<(const SqlOrderKey &a, const SqlOrderKey &b);

private:
    enum class Rank : uint8_t { null, number, text, blob };

    Rank rank_ = Rank::null;
    bool isInteger_ = true;
    int64_t integer_ = 0;
    double real_ = 0;
    QByteArray bytes_{};
};
