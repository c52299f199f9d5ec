#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace mklibrary {

// Output written aside and moved into its folder only once all of it was written, so
// a failed run leaves neither a partial library nor a damaged earlier one. The staging
// folder is hidden inside the target when that exists, beside it otherwise (with any
// missing parents, which a failed run removes again when they stayed empty).
class StagedOutput {
public:
    // Throws std::runtime_error when no staging folder can be made.
    explicit StagedOutput(const QString &target);
    ~StagedOutput();
    StagedOutput(const StagedOutput &) = delete;
    StagedOutput &operator=(const StagedOutput &) = delete;

    // Where to write: the staging folder.
    QString path() const;

    // Moves each of these paths, relative to the staging folder, to the same place in
    // the target, replacing what the target held there; a path the run did not write
    // is removed from the target, so nothing of an earlier output stays beside the new
    // one. Throws std::runtime_error when a move fails.
    void commit(const QStringList &relativePaths);

private:
    void removeCreatedParents() const;

    QString target_;
    QStringList createdParents_; // made for the staging folder, deepest first
    std::unique_ptr<QTemporaryDir> staging_;
    bool committed_ = false;
};

} // namespace mklibrary
