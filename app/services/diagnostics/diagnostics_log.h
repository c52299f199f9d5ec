#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>

// Ordered fields of one event line. Values may be of any kind; only numbers,
// booleans, durations (std::chrono::microseconds in a QVariant) and
// identifier-like texts are written, everything else as "<redacted>".
using LogFields = QList<QPair<QString, QVariant>>;

// A caught error as the log sees it: its type name and its text form.
struct LoggedError {
    QString typeName;
    QString text;

    static LoggedError from(const std::exception &error);
    // "std::runtime_error" for typeid(...).name()'s "St13runtime_error"; other text unchanged.
    static QString readableTypeName(const char *mangledName);
};

// The process-wide redacting event log: an in-memory buffer of the latest 200
// lines and an appending file that survives restarts. UI thread only.
class DiagnosticsLog {
public:
    static void event(const QString &name, const LogFields &fields = {});
    static void failure(const QString &name, const LoggedError &error, const LogFields &fields = {},
                        const std::optional<QString> &stack = std::nullopt);

    static QString scrubMessage(const QString &text);
    static QString scrubPaths(const QString &text);

    static void loadPreviousSession();
    static QStringList entries();

    // Absent turns file output off. Defaults to the application's log folder.
    static std::optional<QString> logDirectory();
    static void setLogDirectory(const std::optional<QString> &directory);
    static void setClock(std::function<QDateTime()> clock); // empty restores the system clock

    // Empties the buffer and restores the defaults; for tests.
    static void reset();

    static constexpr int kMaxEntries = 200;
    static constexpr qint64 kMaxFileBytes = 524288;
    static constexpr auto kSessionSeparator = "--- previous session above, current session below ---";
};
