/*
 * Makes a QTemporaryDir to write into, renames finished items into place on request and cleans up
 * at the end. The constructor chooses and creates the staging folder, the caller writes under
 * path(), and commit() then moves the listed paths one by one. createdParents_ and committed_ tell
 * the destructor which folders to take away again.
 */
#include "mklibrary/staged_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace mklibrary {

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

StagedOutput::StagedOutput(const QString &target) : target_(QDir(target).absolutePath())
{
    const QFileInfo info(target_);
    QString stagingTemplate;
    if (info.isDir()) {
        stagingTemplate = target_ + QStringLiteral("/.mklibrary-partial-XXXXXX");
    } else {
        // isSymLink() catches a dangling link, for which exists() is false.
        if (info.exists() || info.isSymLink())
            throw std::runtime_error(target.toStdString() + " is not a folder");
        // For /a/b/c/out with only /a present this collects /a/b/c, then /a/b. mkpath() on the
        // first makes both, and rmdir in the same order empties each folder before its parent.
        for (QString parent = info.absolutePath(); !QFileInfo::exists(parent);
             parent = QFileInfo(parent).absolutePath())
            createdParents_.append(parent);
        if (!createdParents_.isEmpty() && !QDir().mkpath(createdParents_.first())) {
            // The destructor does not run when the constructor throws, so the cleanup has to
            // happen here.
            removeCreatedParents();
            throw std::runtime_error("cannot create the folder " + createdParents_.first().toStdString());
        }
        stagingTemplate =
            info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".partial-XXXXXX");
    }
    staging_ = std::make_unique<QTemporaryDir>(stagingTemplate);
    if (!staging_->isValid()) {
        const std::string reason = staging_->errorString().toStdString();
        staging_.reset();
        removeCreatedParents();
        throw std::runtime_error("cannot create a staging folder for " + target_.toStdString() + ": " +
                                 reason);
    }
}

StagedOutput::~StagedOutput()
{
    // The staging folder goes first: rmdir fails on a parent that still holds it.
    staging_.reset();
    if (!committed_)
        removeCreatedParents();
}

void StagedOutput::removeCreatedParents() const
{
    // Only folders this run made, and only while empty: rmdir refuses anything else.
    for (const QString &parent : createdParents_)
        QDir().rmdir(parent);
}

QString StagedOutput::path() const
{
    return staging_->path();
}

void StagedOutput::commit(const QStringList &relativePaths)
{
    std::error_code error;
    std::filesystem::create_directories(fsPath(target_), error);
    if (error)
        throw std::runtime_error("cannot create " + target_.toStdString() + ": " + error.message());
    for (const QString &relative : relativePaths) {
        const std::filesystem::path from = fsPath(staging_->filePath(relative));
        const std::filesystem::path to = fsPath(target_ + u'/' + relative);
        // symlink_status() looks at the link itself, so a staged link counts as written even when
        // it points nowhere.
        const bool written = std::filesystem::exists(std::filesystem::symlink_status(from));
        // A rename cannot replace a filled folder, so the old item goes first. A path that is not
        // there is no error.
        std::filesystem::remove_all(to, error);
        if (!error && written)
            std::filesystem::create_directories(to.parent_path(), error);
        if (!error && written)
            std::filesystem::rename(from, to, error);
        if (error)
            throw std::runtime_error("cannot put " + relative.toStdString() + " into " +
                                     target_.toStdString() + ": " + error.message());
    }
    committed_ = true;
}

} // namespace mklibrary
