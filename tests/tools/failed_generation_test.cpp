/*
 * Checks that a generator run which fails leaves the target folder as it was, and that a
 * successful second run replaces the earlier library. The failure is provoked by hiding qpdf,
 * which the generator needs for the locked PDF among its attachments. Folder listings and file
 * contents taken before the run are compared with those after it, for libraries and backups, into
 * new folders and over an existing library. The earlier library needs qpdf too, so it is built
 * before PATH is replaced.
 */
#include "mklibrary/backup_output.h"
#include "mklibrary/library_generator.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

// The names in a folder, hidden ones included, comma-joined.
std::string entriesOf(const QString &folder)
{
    // Sorting by name makes two listings comparable. A folder that does not exist gives an empty
    // string, so being absent before and after counts as equal.
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(u',')
        .toStdString();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mklibrary::GeneratorOptions smallLibraryIn(const QString &folder)
{
    mklibrary::GeneratorOptions options;
    options.outDir = folder;
    options.messages = 300;
    options.attachments = 10; // the first ten kinds hold the password-locked PDF
    return options;
}

// Runs the generator with a PATH where qpdf, which locks the PDF, cannot be found;
// answers the error it reported.
std::string failWithoutQpdf(const std::function<void()> &generate)
{
    QTemporaryDir emptyBin;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", emptyBin.path().toLocal8Bit());
    // Kept when the generator succeeds, so that the caller's search for the error text fails and
    // prints these words.
    std::string message = "nothing thrown";
    try {
        generate();
    } catch (const std::runtime_error &error) {
        message = error.what();
    }
    qputenv("PATH", path);
    return message;
}

struct FailedRun {
    const char *name;
    bool backup;
    bool earlierLibrary; // the folder already holds a library and a file of the user's
};

void PrintTo(const FailedRun &run, std::ostream *out)
{
    *out << run.name;
}

class FailedGeneration : public ::testing::TestWithParam<FailedRun> {};

TEST_P(FailedGeneration, SaysWhatFailedAndLeavesTheFolderAsItWas)
{
    const FailedRun run = GetParam();
    QTemporaryDir home;
    // Two missing levels above the target: home starts out empty in this case and its listing is
    // compared afterwards, so a failed run may not leave the parents it created.
    const QString parent = home.filePath(QStringLiteral("new/deeper"));
    const QString out =
        run.earlierLibrary ? home.filePath(QStringLiteral("out")) : parent + QStringLiteral("/out");
    QByteArray earlierManifest;
    if (run.earlierLibrary) {
        mklibrary::generateLibrary(smallLibraryIn(out));
        QFile notes(out + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("mine") == 4);
        notes.close();
        earlierManifest = contentsOf(out + QStringLiteral("/manifest.json"));
        // An unreadable file also gives an empty array, and two empty arrays would pass the
        // comparison below without proving anything.
        ASSERT_FALSE(earlierManifest.isEmpty());
    }
    const std::string before = entriesOf(home.path());
    const std::string beforeInside = entriesOf(out);

    const std::string message = failWithoutQpdf([&] {
        const mklibrary::GeneratorOptions options = smallLibraryIn(out);
        if (run.backup)
            mklibrary::generateBackup(options, std::nullopt);
        else
            mklibrary::generateLibrary(options);
    });

    EXPECT_NE(message.find("Payslip 1.pdf"), std::string::npos) << message;
    EXPECT_NE(message.find("cannot start qpdf"), std::string::npos) << message;
    EXPECT_EQ(entriesOf(home.path()), before);
    EXPECT_EQ(entriesOf(out), beforeInside);
    if (run.earlierLibrary) {
        // Compared as a bool, so that a mismatch does not print two whole manifests.
        EXPECT_TRUE(contentsOf(out + QStringLiteral("/manifest.json")) == earlierManifest);
        EXPECT_EQ(contentsOf(out + QStringLiteral("/notes.txt")).toStdString(), "mine");
        EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Library/Messages/chat.db")));
    }
}

// GoogleTest builds the test names from the lambda's result, so each name must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Runs, FailedGeneration,
                         ::testing::Values(FailedRun{"LibraryIntoNewFolders", false, false},
                                           FailedRun{"LibraryOverAnEarlierOne", false, true},
                                           FailedRun{"BackupIntoNewFolders", true, false},
                                           FailedRun{"BackupIntoAFolderWithALibrary", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StagedGeneration, ARunAgainReplacesTheEarlierLibraryAndLeavesOtherFilesAlone)
{
    QTemporaryDir out;
    mklibrary::GeneratorOptions options = smallLibraryIn(out.path());
    mklibrary::generateLibrary(options);
    // Without a -wal from the first run, its absence after the second would prove nothing.
    ASSERT_TRUE(QFile::exists(out.filePath(QStringLiteral("Library/Messages/chat.db-wal"))));
    QFile notes(out.filePath(QStringLiteral("Library/Messages/notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    // With no messages kept for the WAL, a -wal found after this run could only be the earlier
    // one's.
    options.walMessages = 0;
    options.seed = 2;
    const mklibrary::GeneratorResult result = mklibrary::generateLibrary(options);
    EXPECT_EQ(result.database, out.filePath(QStringLiteral("Library/Messages/chat.db")));
    // A -wal of the earlier run beside the new database would be read as part of it.
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("Library/Messages/chat.db-wal"))));
    // This file lies inside the replaced tree, so the old Library folder may not be thrown away as
    // a whole.
    EXPECT_TRUE(QFile::exists(notes.fileName()));
    // The listing includes hidden names, so a leftover working folder would show up here.
    EXPECT_EQ(entriesOf(out.path()), "Library,manifest.json");
    EXPECT_EQ(QJsonDocument::fromJson(contentsOf(result.manifest))[QStringLiteral("seed")].toString(),
              QStringLiteral("2"));
}

} // namespace
