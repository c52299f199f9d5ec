/*
 * Checks where an export may be saved and how the list of recent exports is kept. A location
 * inside the Messages folder or the library's own folder is refused, whether it comes from a fixed
 * path or from the dialog. The recent list lives in memory and in a file below XDG_DATA_HOME, and
 * forgetRemembered drops the memory so that the next reading goes to the file. Environment
 * variables steer both parts, so the tests point them at temporary folders and set them back.
 */
#include "services/export/export_location.h"
#include "services/platform/folder_grant.h"
#include "support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ExportLocationTest, RefusesTheMessagesFolderAndBelow)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath("Library/Messages/Attachments"));
    ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
    // A link outside the folder that leads into it, so comparing path texts alone would not be
    // enough.
    ASSERT_TRUE(QFile::link(home.filePath("Library/Messages"), home.filePath("Documents/shortcut")));
    const QString h = home.path();
    // Paths are compared without regard to case and with ".." and links resolved, also when the
    // file does not exist yet. The match ends at a folder border: "MessagesOld" and "Messages
    // backup" merely begin alike.
    const struct {
        QString path;
        bool inside;
    } cases[] = {
        {h + "/Library/Messages", true},
        {h + "/Library/Messages/export.pdf", true},
        {h + "/library/MESSAGES/Attachments/new/x.txt", true},
        {h + "/Documents/../Library/Messages/x.txt", true},
        {h + "/Documents/shortcut/x.txt", true},
        {h + "/Library/Messages backup/x.txt", false},
        {h + "/Library/MessagesOld", false},
        {h + "/Documents/x.txt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportLocation::isInsideMessagesFolder(c.path, h), c.inside) << c.path.toStdString();
    // Without a home folder there is no Messages folder to compare with, so the same kind of path
    // is not refused.
    EXPECT_FALSE(ExportLocation::isInsideMessagesFolder(h + "/Library/Messages/x", std::nullopt));
}

TEST(ExportLocationTest, FixedLocationIsRefusedInsideTheLibraryFolder)
{
    QTemporaryDir folder;
    const QString library = folder.filePath("lib");
    const auto choose = [&](const QString &path) {
        return ExportLocation::fixedChooser(path, library)({"Text files", {"txt"}}, "x.txt").result();
    };
    // Neither the library folder nor the file exists on disk, so the path alone has to decide.
    EXPECT_EQ(choose(library + "/out.txt").kind, SaveLocation::Kind::refused);
    const SaveLocation outside = choose(folder.filePath("out.txt"));
    EXPECT_EQ(outside.kind, SaveLocation::Kind::chosen);
    // The fixed path comes back unchanged; the suggested name "x.txt" plays no part.
    EXPECT_EQ(outside.path, folder.filePath("out.txt"));
    EXPECT_FALSE(ExportLocation::refusedText().isEmpty());
}

class RecentExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // Comes after the variable is set, so that the next reading starts from the empty
        // temporary folder and not from an earlier test's list.
        ExportLocation::forgetRemembered();
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", savedData);
        ExportLocation::forgetRemembered();
    }

    // The file has to exist, because the list leaves out paths that are gone. EXPECT is used since
    // gtest's ASSERT macros can't stand in a function that returns a value.
    QString exportFile(const QString &name)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return path;
    }

    // A missing store and an empty one both give an empty string.
    QString storeText()
    {
        QFile store(data.filePath("Larkvault/recent-exports"));
        return store.open(QIODevice::ReadOnly) ? QString::fromUtf8(store.readAll()) : QString();
    }

    QTemporaryDir data;
    QTemporaryDir files;
    QByteArray savedData;
};

TEST_F(RecentExportsTest, RemembersFiveNewestFirstWithoutDuplicates)
{
    QStringList paths;
    for (int i = 1; i <= 6; ++i)
        paths.append(exportFile(QString("e%1.txt").arg(i)));
    for (int i = 0; i < 5; ++i)
        ExportLocation::remember(paths.at(i));
    ExportLocation::remember(paths.at(1)); // moves to the front
    // After five calls the order was 4, 3, 2, 1, 0; remembering 1 again moves it to the front
    // without a second entry.
    EXPECT_EQ(ExportLocation::recentExports(),
              QStringList({paths[1], paths[4], paths[3], paths[2], paths[0]}));
    ExportLocation::remember(paths.at(5)); // a sixth distinct path drops the oldest
    // A missing path and an empty one must both leave the list as it is.
    ExportLocation::remember(std::nullopt);
    ExportLocation::remember(QString());
    const QStringList expected{paths[5], paths[1], paths[4], paths[3], paths[2]};
    EXPECT_EQ(ExportLocation::recentExports(), expected);
    // The store holds one path per line, newest first, with no line break after the last.
    EXPECT_EQ(storeText(), expected.join('\n'));

    // Read back by a later process: trimmed lines, empty ones dropped.
    QFile store(data.filePath("Larkvault/recent-exports"));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(("  " + paths[2] + "  \n\n" + paths[3] + "\n").toUtf8());
    store.close();
    // Stands in for a new process: the list in memory is dropped, so the rewritten file is read.
    ExportLocation::forgetRemembered();
    EXPECT_EQ(ExportLocation::recentExports(), QStringList({paths[2], paths[3]}));
}

TEST_F(RecentExportsTest, DeletedExportsAreLeftOutAndTheFolderFallsBack)
{
    const QString older = exportFile("older.txt");
    QDir(files.path()).mkpath("newer");
    const QString newer = exportFile("newer/newer.txt");
    ExportLocation::remember(older);
    ExportLocation::remember(newer);
    // The folder offered is that of the newest export that still exists.
    EXPECT_EQ(ExportLocation::exportFolder(), files.filePath("newer"));
    QFile::remove(newer);
    // The deleted file is passed over and the next one in the list takes its place.
    EXPECT_EQ(ExportLocation::lastExport(), older);
    EXPECT_EQ(ExportLocation::exportFolder(), files.path());
    QFile::remove(older);
    EXPECT_EQ(ExportLocation::lastExport(), std::nullopt);
    // With no export left, the folder falls back to Documents in the home folder.
    EXPECT_EQ(ExportLocation::exportFolder(), qEnvironmentVariable("HOME") + "/Documents");
    EXPECT_FALSE(ExportLocation::openExport(older).result());
}

} // namespace

namespace {

TEST_F(RecentExportsTest, WithoutHomeTheListStaysInMemory)
{
    const QByteArray home = qgetenv("HOME");
    const QString path = exportFile("only.txt");
    qunsetenv("HOME");
    // Asked before anything is remembered, since a remembered file would supply its own folder.
    EXPECT_EQ(ExportLocation::exportFolder(), "/");
    ExportLocation::remember(path);
    EXPECT_EQ(ExportLocation::recentExports(), QStringList{path});
    qputenv("HOME", home);
    // XDG_DATA_HOME was set all along, yet nothing was written: without HOME the list is not
    // stored.
    EXPECT_EQ(storeText(), "");
}

} // namespace

namespace {

TEST(ExportLocationTest, DialogOpensInDocumentsAndItsAnswerIsJudged)
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    std::optional<QString> answer;
    std::optional<QString> initialFolder;
    QList<FileTypeGroup> offered;
    const SaveLocationChooser choose = ExportLocation::dialogChooser(
        [&](const QString &, const std::optional<QString> &folder, const QList<FileTypeGroup> &groups) {
            initialFolder = folder;
            offered = groups;
            return QtFuture::makeReadyFuture(answer);
        },
        FolderGrant(nullptr)); // no host: the home folder comes from HOME
    const auto chosen = [&](std::optional<QString> path) {
        answer = std::move(path);
        auto future = choose({"PDF files", {"pdf"}}, "messages_x.pdf");
        EXPECT_TRUE(waitFor(future));
        return future.result();
    };

    // The dialog itself lets the path through; the chooser judges it afterwards.
    EXPECT_EQ(chosen(home.filePath("Library/Messages/x.pdf")).kind, SaveLocation::Kind::refused);
    EXPECT_EQ(initialFolder, home.path() + "/Documents");
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first().label, "PDF files");
    const SaveLocation saved = chosen(home.filePath("Documents/x.pdf"));
    EXPECT_EQ(saved.kind, SaveLocation::Kind::chosen);
    EXPECT_EQ(saved.path, home.filePath("Documents/x.pdf"));
    // No answer means the dialog was closed, which is told apart from a refused place.
    EXPECT_EQ(chosen(std::nullopt).kind, SaveLocation::Kind::cancelled);

    qputenv("HOME", savedHome);
}

} // namespace
