#include "providers/backup_opening.h"

#include "services/backup/backup_library.h"

#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

BackupOpening::~BackupOpening() = default;

bool BackupOpening::begin(const QString &folder)
{
    const QList<BackupEntry> found = BackupListing::inside(folder);
    if (found.isEmpty())
        return false;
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
    const BackupEntry entry = choices_.at(index);
    choices_.clear();
    start(entry, std::nullopt);
}

void BackupOpening::submitPassword(const QString &password)
{
    if (!waiting_ || busy_)
        return;
    start(*waiting_, password.toUtf8());
}

void BackupOpening::cancel()
{
    ++generation_; // an opening still running is dropped when it ends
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
    for (const BackupEntry &entry : choices_)
        list.append(QVariantMap{
            {QStringLiteral("deviceName"), entry.deviceName},
            {QStringLiteral("dateText"), entry.date.isValid()
                                             ? QLocale().toString(entry.date.toLocalTime(), QLocale::LongFormat)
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
    const int generation = ++generation_;
    QtConcurrent::run([folder = entry.folder, password] { return BackupLibrary::open(folder, password); })
        .then(this, [this, generation](const BackupLibrary::Opened &result) {
            if (generation != generation_)
                return;
            busy_ = false;
            if (result.library) {
                waiting_.reset();
                passwordFor_.clear();
                library_ = result.library;
                emit changed();
                emit opened(library_->databasePath());
                return;
            }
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
