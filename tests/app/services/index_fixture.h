#pragma once

// A private data folder with one attachment index in it, and short ways to wait for
// the index's futures and to look into its file directly.

#include "services/index/attachment_index_service.h"
#include "support/event_loop.h"

#include <SQLiteCpp/Database.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class IndexFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        index.forDatabase(QStringLiteral("/Users/someone/Library/Messages/chat.db"));
    }

    void TearDown() override
    {
        if (savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
    }

    template <typename T> static T await(QFuture<T> future)
    {
        EXPECT_TRUE(waitFor(future, 30000));
        if constexpr (std::is_void_v<T>)
            future.waitForFinished();
        else
            return future.result();
    }

    // The message of the error the future failed with; "" when it succeeded.
    template <typename T> static std::string errorOf(QFuture<T> future)
    {
        EXPECT_TRUE(waitFor(future, 30000));
        try {
            future.waitForFinished();
        } catch (const std::exception &error) {
            return error.what();
        }
        return {};
    }

    // A connection of the test's own, beside the service's.
    std::unique_ptr<SQLite::Database> openIndex() const
    {
        return std::make_unique<SQLite::Database>(index.path().toStdString(),
                                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    }

    // A listed attachment; size and time identify the file's version.
    static AttachmentRecord listed(qint64 rowId, const QString &name, std::optional<qint64> size = 100,
                                   std::optional<qint64> mtime = 1000, qint64 messageRowId = 0)
    {
        return {rowId, messageRowId ? messageRowId : rowId * 10, QStringLiteral("/att/") + name,
                QStringLiteral("application/octet-stream"), size, mtime};
    }

    // Writes a file in the temporary folder and returns its path.
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
    AttachmentIndexService index;

private:
    QByteArray savedDataHome;
};
