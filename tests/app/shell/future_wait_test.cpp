#include "shell/future_wait.h"

#include <SQLiteCpp/Exception.h>

#include <QtConcurrent>

#include <gtest/gtest.h>

namespace {

// A worker's failure reaches the command line with its own text, not Qt's wrapper's.
TEST(FutureWaitTest, AWorkersFailureKeepsItsText)
{
    const auto failing = [] {
        throw SQLite::Exception("no such table: chat");
        return 0;
    };
    try {
        awaited(QtConcurrent::run(failing));
        FAIL() << "the failure is thrown";
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(), "no such table: chat");
    }
}

} // namespace
