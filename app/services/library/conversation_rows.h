#pragma once

#include <SQLiteCpp/Database.h>

#include <QList>
#include <QString>

// The library rows behind a one-to-one conversation key: every handle with that
// address (one per service) and every chat named after it.
struct ConversationRows {
    QList<qint64> handleIds{};
    QList<qint64> chatIds{};

    static QList<qint64> handlesOf(SQLite::Database &db, const QString &key);
    static QList<qint64> chatsOf(SQLite::Database &db, const QString &key);
    static ConversationRows of(SQLite::Database &db, const QString &key);
};
