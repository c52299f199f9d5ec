/*
 * Drives the diagnostics log through its static functions and compares the lines it holds in
 * memory, and often the file beside them, with exact text. Events give one line each and failures
 * several, with values, paths and lengths cut down before they are recorded. The log's state is
 * shared by the whole process, so the fixture resets it around each test, and loops that compare
 * the full buffer reset it again for every case. After a reset the folder and clock have to be set
 * anew before anything is logged.
 */
#include "services/diagnostics/diagnostics_log.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <limits>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The prefix the fixed clock produces, including the two spaces that separate it from the text.
// Follow-on lines of a failure carry four spaces instead.
const QString kTime = QStringLiteral("09:05:07  ");

class DiagnosticsLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The reset has to come first, since it puts the log folder back to its default and would
        // undo the setting below.
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(folder.path());
        DiagnosticsLog::setClock([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)); });
    }
    void TearDown() override { DiagnosticsLog::reset(); }

    QString logFile() const { return folder.filePath(QStringLiteral("diagnostics.log")); }
    // A file that is missing or cannot be opened reads as empty text.
    QByteArray fileText() const
    {
        QFile file(logFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray &text) const
    {
        // WriteOnly replaces earlier content, and the file is closed on return, so the log finds
        // the complete text.
        QFile file(logFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(DiagnosticsLogTest, EventLinesShowOnlySafeValues)
{
    struct Case {
        QString name;
        LogFields fields;
        QString expected; // after the timestamp
    };
    // 48 characters is the longest value let through; the case below with one more is redacted.
    const QString token48(48, QLatin1Char('a'));
    // Name, key and value are judged separately, so one unsuitable part is replaced while the rest
    // of the line stays. Surrounding blanks are trimmed before judging, which is why " ok " passes
    // but "two words" does not. Durations are cut to whole milliseconds, so 1999 microseconds show
    // as 1ms, and a whole double keeps its ".0".
    const std::vector<Case> cases = {
        {" export.finished ", {}, "export.finished"},
        {"export finished", {{"format", "pdf"}}, "<redacted> format=pdf"},
        {"", {}, "<redacted>"},
        {"e",
         {{"format", "PDF"}, {"query", "two words"}, {"empty", ""}, {"padded", " ok "}}, //
         "e format=PDF query=<redacted> empty=<redacted> padded=ok"},
        {"e", {{"long", token48}, {"longer", token48 + "a"}}, "e long=" + token48 + " longer=<redacted>"},
        {"e",
         {{"mail", "a@b.example"}, {"phone", "+15551234"}, {"path", "/tmp/x"}, {"name", "Zoë"}}, //
         "e mail=<redacted> phone=<redacted> path=<redacted> name=<redacted>"},
        {"e",
         {{"file-count", 3}, {"bad key", 3}, {" trimmed ", true}},
         "e file-count=3 <redacted>=3 trimmed=true"},
        {"e",
         {{"a", QVariant::fromValue(std::chrono::microseconds(1999))},
          {"b", QVariant::fromValue(std::chrono::microseconds(1532000))}},
         "e a=1ms b=1532ms"},
        {"e", {{"none", QVariant()}, {"no", false}, {"yes", true}}, "e none=null no=false yes=true"},
        {"e",
         {{"i", -42},
          {"big", qint64(1) << 40},
          {"u64", QVariant::fromValue(std::numeric_limits<std::uint64_t>::max())},
          {"i64", QVariant::fromValue(std::numeric_limits<std::int64_t>::min())}},
         "e i=-42 big=1099511627776 u64=18446744073709551615 i64=-9223372036854775808"},
        {"e",
         {{"whole", 2.0}, {"tenth", 0.1}, {"neg", -1.5}, {"single", 0.1f}},
         "e whole=2.0 tenth=0.1 neg=-1.5 single=0.1"},
        {"e",
         {{"list", QStringList{"a"}},
          {"date", QDateTime(QDate(2024, 1, 1), QTime(0, 0))},
          {"map", QVariantMap{{"k", 1}}},
          {"bytes", QByteArray("x")}},
         "e list=<redacted> date=<redacted> map=<redacted> bytes=<redacted>"},
    };
    for (const auto &c : cases) {
        DiagnosticsLog::event(c.name, c.fields);
        // The buffer grows across the cases, so only its last line belongs to the current one.
        EXPECT_EQ(DiagnosticsLog::entries().last(), kTime + c.expected) << c.expected.toStdString();
    }
    // One newline per case shows that an event always takes one line, also when its name is
    // redacted.
    EXPECT_EQ(fileText().count('\n'), qsizetype(cases.size()));
}

TEST_F(DiagnosticsLogTest, TimestampIsTheClocksLocalTimeOfDay)
{
    DiagnosticsLog::setClock([] { return QDateTime(QDate(2024, 3, 1), QTime(23, 59, 1)); });
    DiagnosticsLog::event("tick");
    EXPECT_EQ(DiagnosticsLog::entries().last(), "23:59:01  tick");
}

TEST_F(DiagnosticsLogTest, FailureLinesAreScrubbedAndBounded)
{
    struct Case {
        const char *what;
        LogFields fields;
        QString message;
        std::optional<QString> stack;
        QStringList expected;
    };
    // Ten lines, of which only the first six, a to f, may appear.
    const QString ten = QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj");
    // The error type goes at the end of the first line unless a field is already called "error";
    // then it replaces that value in place. A message is joined into one line and cut to 200
    // characters plus an ellipsis. The stack is limited to six lines before blank ones are
    // dropped, so in the last case the blank line uses up a place: five lines are shown and "g" is
    // left out.
    const std::vector<Case> cases = {
        {"message over three lines",
         {{"format", "pdf"}},
         "Cannot open /Users/alice/Documents/Chat with Bob.pdf\n  because\tof\nreasons",
         std::nullopt,
         {kTime + "export.failed format=pdf error=IoError",
          "    Cannot open ~/Documents/Chat with Bob.pdf because of reasons"}},
        {"a field named error keeps its place",
         {{"error", "x"}, {"n", 1}},
         "m",
         std::nullopt,
         {kTime + "export.failed error=IoError n=1", "    m"}},
        {"300-character message",
         {},
         QString(300, QLatin1Char('x')),
         std::nullopt,
         {kTime + "export.failed error=IoError", "    " + QString(200, QLatin1Char('x')) + QChar(0x2026)}},
        {"ten stack lines",
         {},
         "m",
         ten,
         {kTime + "export.failed error=IoError", "    m", "    a", "    b", "    c", "    d", "    e",
          "    f"}},
        {"a blank second stack line counts",
         {},
         "m",
         "#0 /home/bob/src/a.cpp:1\n   \n  #2 /Users/carol/b.cpp:2  \nd\ne\nf\ng",
         {kTime + "export.failed error=IoError", "    m", "    #0 ~/src/a.cpp:1", "    #2 ~/b.cpp:2", "    d",
          "    e", "    f"}},
    };
    for (const auto &c : cases) {
        // The whole buffer is compared below, so each case needs an empty one, and the reset makes
        // it necessary to switch the file off and fix the clock again.
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
        DiagnosticsLog::setClock([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)); });
        DiagnosticsLog::failure("export.failed", {"IoError", c.message}, c.fields, c.stack);
        EXPECT_EQ(DiagnosticsLog::entries(), c.expected) << c.what;
    }
}

TEST_F(DiagnosticsLogTest, CaughtErrorsAreNamedByTheirType)
{
    const LoggedError error = LoggedError::from(std::invalid_argument("bad"));
    EXPECT_EQ(error.typeName, "std::invalid_argument");
    EXPECT_EQ(error.text, "bad");
    DiagnosticsLog::failure("load.failed", error);
    // The type line comes first; the message follows as a line of its own.
    EXPECT_EQ(DiagnosticsLog::entries().first(), kTime + "load.failed error=std::invalid_argument");

    // Names handed over as text, as the host does for errors escaping an event.
    EXPECT_EQ(LoggedError::readableTypeName("N6SQLite9ExceptionE"), "SQLite::Exception");
    EXPECT_EQ(LoggedError::readableTypeName("unknown"), "unknown");
}

TEST_F(DiagnosticsLogTest, ScrubbingKeepsWhatIsBelowTheHomeFolder)
{
    EXPECT_EQ(DiagnosticsLog::scrubPaths("/Users/alice/Library/Messages/chat.db and /home/bob"),
              "~/Library/Messages/chat.db and ~");
    // Without a user name after it, "/Users/" is left alone. The match may also begin inside a
    // longer path, so "/var/Users/x" becomes "/var~".
    EXPECT_EQ(DiagnosticsLog::scrubPaths("/Users/ /var/Users/x"), "/Users/ /var~");
    EXPECT_EQ(DiagnosticsLog::scrubMessage("  a \r\n\t b  "), "a b");
    // Cut by UTF-16 code units.
    EXPECT_EQ(DiagnosticsLog::scrubMessage(QString(200, QChar(0x00e9))), QString(200, QChar(0x00e9)));
}

TEST_F(DiagnosticsLogTest, BufferKeepsTheLatest200Lines)
{
    for (int i = 0; i < 250; ++i)
        DiagnosticsLog::event(QStringLiteral("e%1").arg(i));
    const QStringList entries = DiagnosticsLog::entries();
    // Lines e0 to e249 are logged and the oldest 50 drop out, which leaves e50 in front. The size
    // is asserted first because first() and last() need a list that is not empty.
    ASSERT_EQ(entries.size(), 200);
    EXPECT_EQ(entries.first(), kTime + "e50");
    EXPECT_EQ(entries.last(), kTime + "e249");
    EXPECT_EQ(fileText().count('\n'), 250); // the file keeps them all
}

TEST_F(DiagnosticsLogTest, FileIsEmptiedOnceItPasses512KiB)
{
    struct Case {
        qsizetype bytesBefore;
        qsizetype bytesAfter;
    };
    const QByteArray line = kTime.toUtf8() + "next\n";
    // The limit is 512 * 1024 = 524288 bytes, and the size is checked before the new line is
    // added. A file of exactly that size is therefore kept and grows to 524303 with the 15-byte
    // line; one byte more and only the new line remains.
    const std::vector<Case> cases = {
        {600000, line.size()},
        {524289, line.size()},
        {524288, 524288 + line.size()}, // not yet larger than the limit
    };
    for (const auto &c : cases) {
        // The newline counts towards the size, hence one "x" fewer.
        writeFile(QByteArray(c.bytesBefore - 1, 'x') + '\n');
        DiagnosticsLog::event("next");
        EXPECT_EQ(QFileInfo(logFile()).size(), c.bytesAfter) << c.bytesBefore;
        EXPECT_TRUE(fileText().endsWith(line));
    }
}

TEST_F(DiagnosticsLogTest, CreatesMissingFolders)
{
    // Neither "a" nor "b" exists yet, and the log has to create both.
    const QString nested = folder.filePath("a/b");
    DiagnosticsLog::setLogDirectory(nested);
    DiagnosticsLog::event("first");
    QFile file(nested + "/diagnostics.log");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kTime.toUtf8() + "first\n");
}

TEST_F(DiagnosticsLogTest, PreviousSessionSeedsTheBuffer)
{
    struct Case {
        const char *what;
        QByteArray previous; // null: no file
        QStringList expected;
    };
    QByteArray hundred;
    QStringList lastEighty;
    for (int i = 0; i < 100; ++i) {
        hundred += "line " + QByteArray::number(i) + "\n";
        if (i >= 20)
            lastEighty << QStringLiteral("line %1").arg(i);
    }
    const QString separator = QString::fromLatin1(DiagnosticsLog::kSessionSeparator);
    // Blank lines are not carried over, and the separator appears only if at least one line was.
    const std::vector<Case> cases = {
        {"three lines among blanks",
         "one\n\n  \ntwo\nthree\n",
         {"one", "two", "three", separator, kTime + "now"}},
        {"empty file", "", {kTime + "now"}},
        {"only blank lines", "\n \n\t\n", {kTime + "now"}},
        {"no file", QByteArray(), {kTime + "now"}},
        {"the last 80 of 100", hundred, lastEighty + QStringList{separator, kTime + "now"}},
    };
    for (const auto &c : cases) {
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(folder.path());
        DiagnosticsLog::setClock([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)); });
        // The previous case left its file on disk, which would spoil the case that expects none.
        QFile::remove(logFile());
        // Null and empty differ here: an empty text still creates a file of zero bytes.
        if (!c.previous.isNull())
            writeFile(c.previous);
        // Loading comes before the first event, so that the old lines stand ahead of the new one
        // and "now" is not read back as part of the earlier session.
        DiagnosticsLog::loadPreviousSession();
        DiagnosticsLog::event("now");
        EXPECT_EQ(DiagnosticsLog::entries(), c.expected) << c.what;
        // The carried-over lines and the separator are not written again.
        EXPECT_EQ(fileText(), c.previous + kTime.toUtf8() + "now\n") << c.what;
    }
}

TEST_F(DiagnosticsLogTest, WithoutAFolderNothingTouchesTheDisk)
{
    const QString state = folder.filePath("state");
    // The variable is set before the reset so that the default folder is worked out from it. It
    // applies to the whole process and is removed again below.
    qputenv("XDG_STATE_HOME", state.toUtf8());
    DiagnosticsLog::reset();
    EXPECT_EQ(DiagnosticsLog::logDirectory(), state + "/Larkvault");

    // From here on there is no folder, so loading finds nothing and the lines stay in memory.
    DiagnosticsLog::setLogDirectory(std::nullopt);
    DiagnosticsLog::loadPreviousSession();
    DiagnosticsLog::event("a");
    DiagnosticsLog::failure("b", {"T", "m"}, {}, QStringLiteral("s"));
    qunsetenv("XDG_STATE_HOME");

    // One line for the event and three for the failure: its type, its message and one stack line.
    EXPECT_EQ(DiagnosticsLog::entries().size(), 4);
    // The folder also contains the default location, so this shows that merely asking for the
    // default path did not create it either.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}
