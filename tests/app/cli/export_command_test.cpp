#include "cli/command_line.h"
#include "cli/export_command_options.h"
#include "shell/app_state.h"

#include "app/providers/provider_support.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "support/chat_db_fixture.h"
#include "support/full_file_system.h"
#include "support/noisy_picture.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(ExportCommandOptionsTest, ParsesCompleteRequestsAndNamesWhatIsMissing)
{
    QString error;
    const auto one = ExportCommandOptions::parse({"--db", "/l/chat.db", "--conversation", "+1555", "--format",
                                                  "PDF", "--from", "5/3/2024", "--to", "31/12/2024",
                                                  "--oldest-first", "--out", "/tmp/x.pdf"},
                                                 &error);
    ASSERT_TRUE(one) << error.toStdString();
    EXPECT_EQ(one->format, ExportFormat::pdf);
    EXPECT_EQ(one->from, QDate(2024, 3, 5));
    EXPECT_EQ(one->to, QDate(2024, 12, 31));
    EXPECT_TRUE(one->oldestFirst);
    EXPECT_EQ(one->conversation, QString("+1555"));
    EXPECT_FALSE(one->passwordFrom);
    for (const QStringList &from : {QStringList{"--password", "-"}, QStringList{"--password-file", "/p"}}) {
        const auto backup = ExportCommandOptions::parse(
            QStringList{"--db", "/b", "--all", "--format", "txt", "--out-dir", "o"} + from, &error);
        ASSERT_TRUE(backup) << error.toStdString();
        EXPECT_EQ(backup->passwordFrom, from.last());
    }

    const struct {
        QStringList arguments;
        const char *error;
    } wrong[] = {
        {{"--conversation", "k", "--format", "txt", "--out", "f"}, "--db PATH is required"},
        {{"--db", "d", "--all", "--format", "doc", "--out-dir", "o"},
         "--format must be one of txt, csv, html, pdf, json"},
        {{"--db", "d", "--format", "txt", "--out", "f"}, "give either --conversation KEY or --all"},
        {{"--db", "d", "--all", "--conversation", "k", "--format", "txt", "--out", "f"},
         "give either --conversation KEY or --all"},
        {{"--db", "d", "--all", "--format", "txt", "--out", "f"},
         "--all writes one file per conversation: give --out-dir DIR"},
        {{"--db", "d", "--conversation", "k", "--format", "txt", "--out-dir", "o"},
         "--conversation writes one file: give --out FILE"},
        {{"--db", "d", "--all", "--format", "txt", "--out-dir", "o", "--from", "2024-03-05"},
         "--from wants a date as DD/MM/YYYY, not \"2024-03-05\""},
        {{"--db", "d", "--all", "--format", "txt", "--out-dir", "o", "--from", "2/1/2024", "--to",
          "1/1/2024"},
         "--from is after --to"},
        {{"--db", "d", "--all", "--format", "txt", "--out-dir", "o", "--colour", "red"},
         "unknown option --colour"},
        {{"--db", "d", "--all", "--format", "txt", "--out-dir"}, "unexpected argument \"--out-dir\""},
        {{"--db", "d", "--all", "--format", "txt", "--out-dir", "o", "--password", "hunter2"},
         "--password only takes \"-\" (read it from standard input); or give --password-file FILE"},
    };
    for (const auto &c : wrong) {
        error.clear();
        EXPECT_FALSE(ExportCommandOptions::parse(c.arguments, &error)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(error, c.error);
    }
}

class ExportCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Exports are remembered and logged: both in folders of the test. The library
        // is a copied home, whose address books the window reads too.
        savedData = qgetenv("XDG_DATA_HOME");
        savedHome = qgetenv("HOME");
        qputenv("XDG_DATA_HOME", out.filePath("data").toUtf8());
        qputenv("HOME", library.root().toUtf8());
        ExportLocation::forgetRemembered();
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
        ASSERT_TRUE(library.isValid());
        addConversations();
        library.close();
    }

    virtual void addConversations()
    {
        const qint64 alice = library.addHandle("+15555550100");
        const qint64 bob = library.addHandle("bob@example.com");
        const qint64 direct = library.addChat("+15555550100", {alice});
        const qint64 group = library.addChat("chat123", {alice, bob}, QString("Friends"));
        chatdb::AddressCard card;
        card.firstName = "Alice";
        card.lastName = "Example";
        card.phones = {"+1 555 555 0100"};
        library.addAddressBook({card});
        const auto at = [](int day, int hour) {
            return appleNanos(QDateTime(QDate(2024, 3, day), QTime(hour, 0)));
        };
        library.addMessage(MessageSpec().text("first").from(alice).at(at(4, 9)).inChat(direct));
        library.addMessage(MessageSpec().text("second").fromMe().at(at(5, 9)).inChat(direct));
        library.addMessage(MessageSpec().text("third").from(alice).at(at(6, 9)).inChat(direct));
        library.addMessage(MessageSpec().text("hello group").from(bob).at(at(5, 10)).inChat(group));
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("HOME", savedHome);
        ExportLocation::forgetRemembered();
        DiagnosticsLog::reset();
    }

    int run(QStringList arguments)
    {
        arguments.prepend("export");
        return CommandLine::run(arguments, nullptr);
    }

    static QString read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    ChatDbFixture library;
    QTemporaryDir out;
    QByteArray savedData;
    QByteArray savedHome;
};

TEST_F(ExportCommandTest, WritesEveryConversationUnderItsSuggestedName)
{
    const QString folder = out.filePath("all");
    ASSERT_EQ(run({"--db", library.databasePath(), "--all", "--format", "txt", "--out-dir", folder}), 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              QStringList({"messages_Alice_Example.txt", "messages_Friends.txt"}));
    const QString direct = read(QDir(folder).filePath("messages_Alice_Example.txt"));
    EXPECT_TRUE(direct.endsWith("] Alice Example (+15555550100): first")) << direct.toStdString();
    EXPECT_LT(direct.indexOf(": third"), direct.indexOf(": second"));
    EXPECT_TRUE(
        read(QDir(folder).filePath("messages_Friends.txt")).endsWith("] bob@example.com: hello group"));
}

// JSON Lines: a header naming the conversation and the options, then a line per message.
TEST_F(ExportCommandTest, WritesJsonLinesForEveryConversation)
{
    const QString folder = out.filePath("json");
    ASSERT_EQ(run({"--db", library.databasePath(), "--all", "--format", "json", "--oldest-first", "--out-dir",
                   folder}),
              0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              QStringList({"messages_Alice_Example.jsonl", "messages_Friends.jsonl"}));
    const QStringList lines =
        read(QDir(folder).filePath("messages_Alice_Example.jsonl")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    const QJsonObject header = QJsonDocument::fromJson(lines.first().toUtf8()).object();
    EXPECT_EQ(header["conversation"]["key"], "+15555550100");
    EXPECT_EQ(header["conversation"]["name"], "Alice Example");
    EXPECT_EQ(header["options"]["oldest_first"], true);
    EXPECT_EQ(header["content_sha256"].toString().size(), 64);
    const QStringList texts{"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject message = QJsonDocument::fromJson(lines.at(i + 1).toUtf8()).object();
        EXPECT_EQ(message["text"], texts.at(i));
        EXPECT_EQ(message["kind"], "message");
        EXPECT_EQ(message["is_from_me"], i == 1);
    }
}

TEST_F(ExportCommandTest, OneConversationInARangeOldestFirst)
{
    const QString file = out.filePath("alice.csv");
    ASSERT_EQ(run({"--db", library.databasePath(), "--conversation", "+15555550100", "--format", "csv",
                   "--from", "05/03/2024", "--to", "06/03/2024", "--oldest-first", "--out", file}),
              0);
    const QString csv = read(file);
    // Reading drops the byte order mark.
    EXPECT_TRUE(csv.startsWith(QString::fromUtf8("Date filter: Mar 5, 2024 \u2013 Mar 6, 2024")))
        << csv.toStdString();
    EXPECT_FALSE(csv.contains(",first"));
    EXPECT_LT(csv.indexOf(",second"), csv.indexOf(",third"));
}

TEST_F(ExportCommandTest, RefusesTheMessagesFolderAndUnknownConversations)
{
    const QString inside = QDir(library.messagesFolder()).filePath("out.txt");
    EXPECT_EQ(run({"--db", library.databasePath(), "--conversation", "+15555550100", "--format", "txt",
                   "--out", inside}),
              1);
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_EQ(run({"--db", library.databasePath(), "--conversation", "nobody", "--format", "txt", "--out",
                   out.filePath("x.txt")}),
              1);
    // A library that is not there has its own status.
    EXPECT_EQ(run({"--db", out.filePath("missing.db"), "--all", "--format", "txt", "--out-dir", out.path()}),
              3);
    EXPECT_EQ(run({"--db", library.databasePath(), "--all"}), 2);
    EXPECT_EQ(CommandLine::run({"frobnicate"}, nullptr), 2);
}

TEST_F(ExportCommandTest, AFolderInsideTheMessagesFolderIsRefusedBeforeAnythingIsMade)
{
    QTemporaryDir elsewhere;
    const QString alias = elsewhere.filePath("alias");
    ASSERT_TRUE(QFile::link(library.messagesFolder(), alias));
    const QStringList before = QDir(library.messagesFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &folder : {QDir(library.messagesFolder()).filePath("exports/all"), alias + "/exports"}) {
        EXPECT_EQ(run({"--db", library.databasePath(), "--all", "--format", "txt", "--out-dir", folder}), 1)
            << folder.toStdString();
        EXPECT_EQ(QDir(library.messagesFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }
}

TEST_F(ExportCommandTest, RemembersAndLogsItsExports)
{
    const QString file = out.filePath("alice.txt");
    ASSERT_EQ(run({"--db", library.databasePath(), "--conversation", "+15555550100", "--format", "txt",
                   "--out", file}),
              0);
    EXPECT_EQ(ExportLocation::recentExports(), QStringList{file});
    EXPECT_EQ(loggedEvents(),
              (QStringList{"export.started", "export.loaded", "export.hashed", "export.finished"}));
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ExportCommandTest, WritesToStandardOutputWhatItWritesToAFileAndRemembersNoFile)
{
    const QStringList request{"--db", library.databasePath(), "--conversation", "+15555550100", "--format"};
    const char *const formats[] = {"txt", "csv", "json"};
    for (const char *format : formats)
        ASSERT_EQ(run(request + QStringList{format, "--out", out.filePath(QStringLiteral("alice.") + format)}), 0);
    // As many recent exports as are kept: a remembered temporary file would push one out.
    for (int n = 0; n < ExportLocation::kRememberedCount; ++n)
        ASSERT_EQ(run(request + QStringList{"txt", "--out", out.filePath(QStringLiteral("%1.txt").arg(n))}), 0);
    const QStringList remembered = ExportLocation::recentExports();

    for (const char *format : formats) {
        testing::internal::CaptureStdout();
        const int status = run(request + QStringList{format, "--out", "-"});
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0) << format;
        EXPECT_EQ(QByteArray::fromStdString(printed), bytesOf(out.filePath(QStringLiteral("alice.") + format)))
            << format;
    }
    ExportLocation::forgetRemembered();
    EXPECT_EQ(ExportLocation::recentExports(), remembered);
}

// The window: the application state over the same library, its save dialog answered
// with the given file.
class Window {
public:
    Window(const ChatDbFixture &library, const QString &saveAs) : saveAs_(saveAs)
    {
        state_ = std::make_unique<AppState>(
            DatabaseService(library.databasePath()), true, false, &contacts_, FolderGrant(nullptr),
            std::make_shared<EmojiImages>(nullptr), [](const DatabaseService &, bool) {
                return new AttachmentIndexProvider(AttachmentIndexSources{.run = {},
                                                                          .progress = {},
                                                                          .summary = {},
                                                                          .failedAttachments = {},
                                                                          .placeMessages = {},
                                                                          .index = std::nullopt},
                                                   nullptr);
            });
        QObject::connect(state_->saveDialog(), &ExportSaveDialog::requested,
                         [this] { state_->saveDialog()->accept(QUrl::fromLocalFile(saveAs_).toString()); });
    }

    // Opens the conversation as the sidebar does and exports it with the view's order.
    ExportResult exported(const QString &key, const std::optional<QDate> &from,
                          const std::optional<QDate> &to, bool newestFirst, ExportFormat format)
    {
        ConversationListProvider *conversations = state_->conversations();
        EXPECT_TRUE(eventually([&] { return !conversations->conversation(key).isEmpty(); }));
        const QVariantMap conversation = conversations->conversation(key);
        MessageListProvider *messages = state_->messages();
        messages->setNewestFirst(newestFirst);
        awaited(messages->setDateRange(from ? QVariant(*from) : QVariant(), to ? QVariant(*to) : QVariant()));
        awaited(messages->loadMessages(key, conversation["chatRowId"], conversation["isGroup"].toBool(),
                                       conversation["participants"].toStringList()));
        return awaited(
            state_->exports()->exportConversation(format, conversations->displayName(key), newestFirst));
    }

private:
    QString saveAs_;
    ContactLookupService contacts_;
    std::unique_ptr<AppState> state_;
};

TEST_F(ExportCommandTest, WritesTheSameBytesAsTheWindow)
{
    const struct {
        const char *key;
        std::optional<QDate> from;
        std::optional<QDate> to;
        bool oldestFirst;
    } conversations[] = {
        {"+15555550100", QDate(2024, 3, 5), QDate(2024, 3, 6), true},
        {"+15555550100", std::nullopt, std::nullopt, false},
        {"chat123", std::nullopt, QDate(2024, 3, 5), false},
    };
    int n = 0;
    for (const auto &c : conversations) {
        for (const ExportFormat format : {ExportFormat::txt, ExportFormat::csv, ExportFormat::html}) {
            const QString extension = ExportFormats::name(format);
            const QString byCommand = out.filePath(QStringLiteral("command%1.%2").arg(++n).arg(extension));
            const QString byWindow = out.filePath(QStringLiteral("window%1.%2").arg(n).arg(extension));
            QStringList arguments{
                "--db",   library.databasePath(), "--conversation", c.key, "--format", extension, "--out",
                byCommand};
            if (c.from)
                arguments << "--from" << c.from->toString("dd/MM/yyyy");
            if (c.to)
                arguments << "--to" << c.to->toString("dd/MM/yyyy");
            if (c.oldestFirst)
                arguments << "--oldest-first";
            ASSERT_EQ(run(arguments), 0) << c.key << " " << extension.toStdString();

            Window window(library, byWindow);
            const ExportResult result = window.exported(c.key, c.from, c.to, !c.oldestFirst, format);
            ASSERT_EQ(result.status, ExportResult::Status::saved) << result.error.toStdString();
            const QByteArray expected = bytesOf(byCommand);
            EXPECT_FALSE(expected.isEmpty());
            EXPECT_EQ(bytesOf(byWindow), expected) << c.key << " " << extension.toStdString();
        }
    }
}

// Standard output on a full disk: the command fails with the system's reason and
// never says the messages were written.
TEST_F(ExportCommandTest, AFullStandardOutputFailsWithTheSystemsReason)
{
    for (const char *format : {"txt", "csv"}) {
        std::fflush(stdout);
        const int kept = ::dup(STDOUT_FILENO);
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        ::dup2(full, STDOUT_FILENO);
        ::close(full);
        testing::internal::CaptureStderr();
        const int status =
            run({"--db", library.databasePath(), "--conversation", "+15555550100", "--format", format, "--out", "-"});
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
        ::dup2(kept, STDOUT_FILENO);
        ::close(kept);
        EXPECT_EQ(status, 1) << format;
        EXPECT_TRUE(said.contains("Alice Example: failed: could not write to standard output: No space left on device"))
            << said.toStdString();
        EXPECT_FALSE(said.contains("written")) << said.toStdString();
    }
}

// One conversation whose documents are some hundred KiB in every format, with a few
// pictures that the HTML and the PDF write in large pieces.
class FullDiskExportTest : public ExportCommandTest {
protected:
    static constexpr qint64 kPage = 4096;
    static constexpr const char *kKey = "+15555550123";

    void addConversations() override
    {
        const qint64 carol = library.addHandle(kKey);
        const qint64 chat = library.addChat(kKey, {carol});
        const QDateTime first(QDate(2024, 3, 4), QTime(9, 0));
        const QByteArray picture = noisyJpeg(400, 300);
        library.database().exec("BEGIN");
        for (int i = 0; i < 700; ++i) {
            const QString text = QStringLiteral("Message %1 of a long day: the tide came in at %2, the boat left "
                                                "at %3 and came back with %4 crates of fish.")
                                     .arg(i)
                                     .arg(i * 7 % 24)
                                     .arg(i * 13 % 60)
                                     .arg(i * 31 % 97);
            MessageSpec message = MessageSpec().text(text).at(first.addSecs(i * 300)).inChat(chat);
            const qint64 row = library.addMessage(i % 3 == 0 ? message.fromMe() : message.from(carol));
            if (i % 100 == 0)
                library.addAttachment(row, {.fileName = QStringLiteral("noise%1.jpg").arg(i),
                                            .mimeType = "image/jpeg",
                                            .contents = picture});
        }
        library.database().exec("COMMIT");
    }

    QStringList request(ExportFormat format, const QString &file) const
    {
        return {"--db", library.databasePath(), "--conversation", kKey, "--format", ExportFormats::name(format),
                "--out", file};
    }
};

// With the disk full at a quarter, half and three quarters of the document, whichever
// write meets it: no file is left, the failure carries the system's reason, and
// nothing says written or saved; the window's run fails the same way, logs no
// finished export and remembers nothing.
TEST_F(FullDiskExportTest, NothingCutShortIsKeptOrReportedAsWritten)
{
    FullFileSystem disk(8 << 20);
    if (!disk.whyNot().isEmpty())
        GTEST_SKIP() << disk.whyNot().toStdString();
    const QString full = QStringLiteral("could not write the file: No space left on device");
    for (const ExportFormat format : {ExportFormat::txt, ExportFormat::csv, ExportFormat::html, ExportFormat::pdf}) {
        const QString extension = ExportFormats::name(format);
        const QString whole = out.filePath(QStringLiteral("whole.") + extension);
        ASSERT_EQ(run(request(format, whole)), 0);
        const qint64 size = QFileInfo(whole).size();
        ASSERT_GT(size, 8 * kPage) << extension.toStdString();
        const QString target = disk.filePath(QStringLiteral("cut.") + extension);
        for (int quarter = 1; quarter <= 3; ++quarter) {
            const qint64 free = size * quarter / 4 / kPage * kPage;
            const std::string context = extension.toStdString() + " with " + std::to_string(free) + " bytes free";
            ASSERT_TRUE(disk.leaveFree(free)) << context;
            testing::internal::CaptureStderr();
            const int status = run(request(format, target));
            const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
            EXPECT_EQ(status, 1) << context;
            EXPECT_TRUE(said.contains(QStringLiteral("failed: ") + full)) << context << "\n" << said.toStdString();
            EXPECT_FALSE(said.contains("written")) << context << "\n" << said.toStdString();
            EXPECT_FALSE(said.contains("saved")) << context << "\n" << said.toStdString();
            EXPECT_FALSE(QFileInfo::exists(target)) << context;

            ASSERT_TRUE(disk.leaveFree(free)) << context;
            DiagnosticsLog::reset();
            DiagnosticsLog::setLogDirectory(std::nullopt);
            Window window(library, target);
            const ExportResult result = window.exported(kKey, std::nullopt, std::nullopt, true, format);
            EXPECT_EQ(result.status, ExportResult::Status::failed) << context << " (window)";
            EXPECT_EQ(result.error, full) << context << " (window)";
            EXPECT_FALSE(QFileInfo::exists(target)) << context << " (window)";
            EXPECT_EQ(loggedEvents(), (QStringList{"export.started", "export.loaded", "export.failed"}))
                << context << " (window)";
        }
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{".filler"})
            << "no temporary file left";
    }
    for (const QString &remembered : ExportLocation::recentExports())
        EXPECT_FALSE(remembered.startsWith(disk.path())) << remembered.toStdString();
}

} // namespace
