/*
 * Runs child processes through two replaceable slots, one blocking and one returning a future. The
 * default future slot runs the same blocking function on a thread pool, so both fill a
 * ProcessResult alike.
 */
#include "services/platform/shell.h"

#include <QProcess>
#include <QtConcurrent>

namespace {

ProcessResult runProcess(const QString &executable, const QStringList &arguments)
{
    QProcess process;
    process.start(executable, arguments);
    ProcessResult result;
    if (!process.waitForStarted(-1)) {
        result.startError = process.errorString();
        return result;
    }
    // Ends the child's standard input: a tool that reads it would otherwise block, and the next
    // wait has no time limit.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    // A crash has no meaningful exit code, so it is reported as -1 with startError unset.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.standardError = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QFuture<ProcessResult> runProcessInBackground(const QString &executable, const QStringList &arguments)
{
    return QtConcurrent::run(runProcess, executable, arguments);
}

Shell::SyncRunner syncRunner = runProcess;
Shell::AsyncRunner asyncRunner = runProcessInBackground;

} // namespace

QFuture<ProcessResult> Shell::run(const QString &executable, const QStringList &arguments)
{
    return asyncRunner(executable, arguments);
}

ProcessResult Shell::runSync(const QString &executable, const QStringList &arguments)
{
    return syncRunner(executable, arguments);
}

void Shell::setRunners(SyncRunner sync, AsyncRunner async)
{
    syncRunner = sync ? std::move(sync) : SyncRunner(runProcess);
    asyncRunner = async ? std::move(async) : AsyncRunner(runProcessInBackground);
}
