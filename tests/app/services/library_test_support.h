#pragma once

#include "models/apple_timestamp.h"
#include "services/library/library_connection.h"
#include "support/chat_db_fixture.h"
#include "support/event_loop.h"

#include <QFuture>

#include <gtest/gtest.h>

#include <memory>

// Shared by the library query tests.
namespace LibraryTest {

// Library nanoseconds for a whole number of seconds after 2001-01-01. Below 100 seconds
// they read as an old library's seconds: fixtures use 100 and more.
constexpr chatdb::AppleNanos at(qint64 seconds)
{
    return seconds * 1000000000;
}

// The local date-time of a library date given in seconds.
inline QDateTime dateAt(qint64 seconds)
{
    return AppleTimestamp::fromAppleNanoseconds(at(seconds));
}

// The future's result, after running the event loop until it is there.
template <typename T> T resultOf(QFuture<T> future)
{
    EXPECT_TRUE(waitFor(future, 60000));
    return future.result();
}

inline std::unique_ptr<SQLite::Database> readOnly(const QString &path)
{
    return LibraryConnection::open(path);
}

// An attachment whose file is missing on disk unless contents are given.
inline AttachmentSpec attachment(const QString &fileName, const std::optional<QString> &mimeType,
                                 const std::optional<QByteArray> &contents = std::nullopt)
{
    AttachmentSpec file;
    file.fileName = fileName;
    file.mimeType = mimeType;
    file.contents = contents;
    return file;
}

} // namespace LibraryTest
