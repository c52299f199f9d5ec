#include "cli/command_line.h"
#include "cli/export_command_options.h"
#include "support/chat_db_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ExportCommandOptionsTest, ParsesCompleteRequestsAndNamesWhatIsMissing)
{
    QString error;
    const auto one = ExportCommandOptions::parse({"--db", "/l/chat.db", "--conversation", "+1555", "--format",
                                                  "PDF", "--from", "5/3/2024", "--to", "31/12/2024",
                                                  "--oldest-first", "--out", "/tmp/x.pdf"},
                                                 &error);
    ASSERT_TRUE(one) << error.toStdString();
    EXPECT_EQ(one->format, "pdf");
    EXPECT_EQ(one->from, QDate(2024, 3, 5));
    EXPECT_EQ(one->to, QDate(2024, 12, 31));
    EXPECT_TRUE(one->oldestFirst);
    EXPECT_EQ(one->conversation, QString("+1555"));

    const struct {
        QStringList arguments;
        const char *error;
    } wrong[] = {
        {{"--conversation", "k", "--format", "txt", "--out", "f"}, "--db PATH is required"},
        {{"--db", "d", "--all", "--format", "doc", "--out-dir", "o"},
         "--format must be one of txt, csv, html, pdf"},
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
        ASSERT_TRUE(library.isValid());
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
        library.close();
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
    EXPECT_EQ(run({"--db", out.filePath("missing.db"), "--all", "--format", "txt", "--out-dir", out.path()}),
              1);
    EXPECT_EQ(run({"--db", library.databasePath(), "--all"}), 2);
    EXPECT_EQ(CommandLine::run({"frobnicate"}, nullptr), 2);
}

} // namespace
