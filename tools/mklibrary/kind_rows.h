#pragma once

#include "chatdb/chat_db_writer.h"
#include "chatdb/random_sequence.h"
#include "mklibrary/demo_cast.h"
#include "mklibrary/message_plan.h"

#include <QHash>
#include <QJsonArray>
#include <QMap>

#include <functional>
#include <optional>

namespace mklibrary {

// The columns of reactions, stickers, votes, replies, group events and app messages, and
// the manifest's list of the line each kind of row should read as. Rows are given in
// the order they are written, each after the rows it refers to.
class KindRows {
public:
    // guid(kind, n) names the n-th row of a kind; handleRows are the handle ROWIDs of the cast.
    KindRows(std::function<QString(const QString &, qint64)> guid, const QList<qint64> &handleRows,
             bool sample);

    // Fills the columns of a row of one of these kinds; answers the text it stores.
    std::optional<QString> shape(const PlannedMessage &plan, qsizetype index, chatdb::MessageRow &row,
                                 chatdb::RandomSequence &random);
    // Keeps what later rows need of this one and lists its kinds with their expected lines.
    void note(const PlannedMessage &plan, qsizetype index, const chatdb::MessageRow &row, qint64 rowid,
              const QString &text);
    // What was listed, then the reactions standing on each target. A sampled list holds
    // the first rows of each kind only.
    QJsonArray entries() const;

private:
    // What later rows need of a row they refer to.
    struct WrittenRow {
        qint64 rowid = 0;
        int sender = -1;
        QString text; // without attachment characters
        int attachments = 0;
        bool balloon = false;
        QString associatedGuid;
        QString emoji;
    };

    QString nameOf(const CastConversation &conversation, int sender) const;
    void noteKind(const QString &kind, qint64 rowid, const QString &expected,
                  std::optional<qint64> target = std::nullopt);
    void noteStanding(const PlannedMessage &plan, const chatdb::MessageRow &row, qint64 rowid,
                      const QString &symbol);

    std::function<QString(const QString &, qint64)> guid_;
    const QList<qint64> &handleRows_;
    bool sample_;
    QHash<qsizetype, WrittenRow> written_;
    QJsonArray kinds_;
    QHash<QString, int> kindsListed_;
    // Per target rowid, the reactions standing on it: (sender and part, "❤️ Mom").
    QMap<qint64, QList<QPair<QString, QString>>> standing_;
};

} // namespace mklibrary
