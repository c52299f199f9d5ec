#pragma once

#include "models/message.h"
#include "services/library/handle_addresses.h"

#include <SQLiteCpp/Database.h>

#include <QList>

#include <functional>
#include <optional>

// Puts reactions, stickers and votes onto the messages they name. Only the latest state
// of each sender on each part of a message counts: a later reaction replaces an earlier
// one, a removal (3000–3007) leaves none; a vote is a state of its own.
class ReactionFolding {
public:
    ReactionFolding(SQLite::Database &db, std::optional<QString> messagesFolder);

    // Gives each message the reactions standing on it, whenever they were given.
    void attachStanding(QList<Message> &messages);

    // A folded row of the conversation and the shown message it came after.
    struct Follower {
        qint64 rowid = 0;
        qsizetype after = 0; // index into the messages
    };
    // The followers that stand and whose message is neither among the messages nor shown
    // elsewhere become stray reactions of the message they came after.
    void attachStrays(QList<Message> &messages, const QList<Follower> &followers,
                      const std::function<bool(qint64 targetRowId)> &isShownElsewhere);

private:
    struct Row;
    QList<Row> rowsNaming(const QList<QString> &keys);
    QList<Row> rowsWithIds(const QList<qint64> &rowids);
    QList<Row> standing(QList<Row> rows);
    MessageReaction reactionOf(const Row &row);

    SQLite::Database &db_;
    std::optional<QString> messagesFolder_;
    HandleAddresses handles_;
};
