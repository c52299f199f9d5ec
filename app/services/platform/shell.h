#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What a child process did. startError is set when it could not be started at all;
// a non-zero exit code is not an error here, callers judge it.
struct ProcessResult {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
    std::optional<QString> startError;

    bool started() const { return !startError.has_value(); }
};

// Runs a tool as a child process: no shell, argument list, the parent's environment
// and working folder. The runner slots may be replaced by tests.
class Shell {
public:
    using SyncRunner = std::function<ProcessResult(const QString &, const QStringList &)>;
    using AsyncRunner = std::function<QFuture<ProcessResult>(const QString &, const QStringList &)>;

    static QFuture<ProcessResult> run(const QString &executable, const QStringList &arguments);
    static ProcessResult runSync(const QString &executable, const QStringList &arguments);

    // Empty runners restore the defaults.
    static void setRunners(SyncRunner sync, AsyncRunner async);
};
