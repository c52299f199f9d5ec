/*
 * Looks up the message each reply names by guid and copies its row id, sender and shortened first
 * line into the reply. fill() changes the messages in place, and firstLine() does the shortening.
 */
#include "services/library/reply_quotes.h"

#include "models/message_text.h"
#include "services/library/handle_addresses.h"
#include "services/library/message_row_reader.h"
#include "services/library/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <QTextBoundaryFinder>

namespace ReplyQuotes {

QString firstLine(const QString &text)
{
    const QString line = text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (line.size() <= kMostCharacters)
        return line;
    // Cut after a word when one ends late enough, else between graphemes, never inside one.
    const qsizetype space = line.lastIndexOf(QLatin1Char(' '), kMostCharacters);
    // The threshold is 80 * 3 / 4 = 60, so a last space at 60 to 80 cuts there. One at 30 would
    // lose too much, and the cut falls near 80 instead.
    if (space >= kMostCharacters * 3 / 4)
        return line.left(space).trimmed() + QStringLiteral("\u2026");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    graphemes.setPosition(int(kMostCharacters));
    // If position 80 splits a grapheme, such as an emoji and its modifier, the cut steps back to
    // where it begins.
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    return line.left(graphemes.position()).trimmed() + QStringLiteral("\u2026");
}

void fill(SQLite::Database &db, QList<Message> &messages)
{
    std::optional<SQLite::Statement> original;
    std::optional<HandleAddresses> handles;
    for (Message &message : messages) {
        if (!message.replyTo)
            continue;
        // Prepared at the first reply, so a list without replies runs no statement; later replies
        // reuse both objects.
        if (!original) {
            original.emplace(db, "SELECT ROWID, is_from_me, handle_id, text, attributedBody FROM message WHERE guid = ?");
            handles.emplace(db);
        }
        ReplyQuote &reply = *message.replyTo;
        original->reset();
        original->bind(1, reply.guid.toStdString());
        // The reply keeps the values it came with when no row has its guid.
        if (!original->executeStep())
            continue;
        using namespace LibrarySql;
        reply.rowid = original->getColumn(0).getInt64();
        reply.sender.isMe = optionalInt(original->getColumn(1)) == 1;
        if (!reply.sender.isMe)
            reply.sender.handle = handles->of(optionalInt(original->getColumn(2)).value_or(0));
        const auto text = MessageText::clean(MessageRowReader::storedText(original->getColumn(3), original->getColumn(4)));
        reply.firstLine = firstLine(text.value_or(QString()));
    }
}

} // namespace ReplyQuotes
