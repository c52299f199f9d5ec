#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppState;

// `--open-conversation KEY [--at-message ROWID]`: the window starts with that
// conversation open, at that message and focused as a search result opens it.
struct OpenConversationRequest {
    QString key;
    std::optional<qint64> messageRowId;

    // The options that take a value, so that start-up does not read a value as a path.
    static bool takesValue(const QString &argument);
    // Absent when the arguments ask for no conversation; problem says what was wrong
    // with them, if anything.
    static std::optional<OpenConversationRequest> parse(const QStringList &arguments, QString *problem);

    // Opens it once the conversations are listed; reached runs when its messages are shown
    // (or at once when no listed conversation has that key).
    void bringTo(AppState *state, std::function<void()> reached) const;
};
