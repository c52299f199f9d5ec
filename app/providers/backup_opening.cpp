/*
 * Takes a backup from a chosen folder to an open library, one step at a time. begin() starts a
 * single backup or offers several for choose(); start() sets an encrypted one aside until
 * submitPassword() supplies the password. The opening itself runs on a worker thread, and its
 * result comes back to this object's thread. A generation number tells a current result from an
 * outdated one, and changed() announces the new state after each step.
 */
#include "providers/backup_opening.h"

#include "models/locale_dates.h"
#include "services/backup/backup_library.h"
#include "services/diagnostics/diagnostics_log.h"

#include <QtConcurrent/QtConcurrentRun>

namespace {

// The switch has no default, so a compiler can warn when a new problem lacks its word here.
QString problemName(BackupLibrary::Problem problem)
{
    switch (problem) {
    case BackupLibrary::Problem::none:
        return QStringLiteral("none");
    case BackupLibrary::Problem::needsPassword:
        return QStringLiteral("needs-password");
    case BackupLibrary::Problem::wrongPassword:
        return QStringLiteral("wrong-password");
    case BackupLibrary::Problem::unsupported:
        return QStringLiteral("unsupported");
    case BackupLibrary::Problem::damaged:
        return QStringLiteral("damaged");
    case BackupLibrary::Problem::noMessages:
        return QStringLiteral("no-messages");
    case BackupLibrary::Problem::noPrivateFolder:
        return QStringLiteral("no-private-folder");
    case BackupLibrary::Problem::stopped:
        return QStringLiteral("stopped");
    }
    return QString();
}

} // namespace

BackupOpening::~BackupOpening() = default;

bool BackupOpening::begin(const QString &folder)
{
    const QList<BackupEntry> found = BackupListing::inside(folder);
    if (found.isEmpty())
        return false;
    // Only once the folder has proved to hold a backup; otherwise the state on show stays as it
    // was.
    cancel();
    if (found.size() == 1) {
        start(found.first(), std::nullopt);
    } else {
        choices_ = found;
        emit changed();
    }
    return true;
}

void BackupOpening::choose(int index)
{
    if (index < 0 || index >= choices_.size())
        return;
    // Copied, because clearing the list would destroy the entry that at() refers to.
    const BackupEntry entry = choices_.at(index);
    choices_.clear();
    start(entry, std::nullopt);
}

void BackupOpening::submitPassword(const QString &password)
{
    // Keeps an empty waiting_ from being dereferenced and a second password from starting another
    // opening beside the first.
    if (!waiting_ || busy_)
        return;
    start(*waiting_, password.toUtf8());
}

void BackupOpening::cancel()
{
    ++generation_; // an opening still running is dropped when it ends
    // Only a request: the worker may still deliver a result, which the new generation then rules
    // out.
    running_.request_stop();
    choices_.clear();
    waiting_.reset();
    passwordFor_.clear();
    problem_.clear();
    busy_ = false;
    emit changed();
}

void BackupOpening::close()
{
    cancel();
    library_.reset();
}

QVariantList BackupOpening::choices() const
{
    QVariantList list;
    // Keeps the order of choices_, so a position in this list is the index choose() expects.
    for (const BackupEntry &entry : choices_)
        list.append(QVariantMap{
            {QStringLiteral("deviceName"), entry.deviceName},
            {QStringLiteral("dateText"), entry.date.isValid()
                                             ? LocaleDates::formatSkeleton(entry.date, QStringLiteral("yMMMdjm"))
                                             : QString()},
            {QStringLiteral("encrypted"), entry.encrypted},
        });
    return list;
}

void BackupOpening::start(const BackupEntry &entry, const std::optional<QByteArray> &password)
{
    if (entry.encrypted && !password) {
        waiting_ = entry;
        passwordFor_ = entry.deviceName;
        problem_.clear();
        emit changed();
        return;
    }
    busy_ = true;
    problem_.clear();
    emit changed();
    // From a fresh object, begin() raises it to 1 through cancel() and this line to 2; a later
    // cancel() makes it 3, and the result carrying 2 is ignored.
    const int generation = ++generation_;
    // A stop request cannot be taken back, so a token from the source that cancel() stopped would
    // end this opening at once.
    running_ = std::stop_source();
    // The worker gets copies of the folder and password and does not touch this object.
    QtConcurrent::run([folder = entry.folder, password, stop = running_.get_token()] {
        return BackupLibrary::open(folder, password, stop);
    })
        .then(this, [this, generation, encrypted = entry.encrypted](const BackupLibrary::Opened &result) {
            // Leaves before busy_ is cleared, as the flag may by now belong to a newer opening.
            if (generation != generation_)
                return;
            busy_ = false;
            // The report says a backup was read, and how it went; never which or with what.
            DiagnosticsLog::event(QStringLiteral("backup.open"),
                                  {{QStringLiteral("ok"), result.library != nullptr},
                                   {QStringLiteral("encrypted"), encrypted},
                                   {QStringLiteral("problem"), problemName(result.problem)}});
            if (result.library) {
                waiting_.reset();
                passwordFor_.clear();
                // Stored before the signals, so their receivers already find the new backup in
                // library().
                library_ = result.library;
                emit changed();
                emit opened(library_->databasePath());
                return;
            }
            // waiting_ stays set here, which is what lets submitPassword() run again for the same
            // backup.
            if (result.problem == BackupLibrary::Problem::wrongPassword) {
                problem_ = result.message; // the dialog stays for another try
                emit changed();
                return;
            }
            waiting_.reset();
            passwordFor_.clear();
            emit changed();
            emit failed(result.message);
        });
}
