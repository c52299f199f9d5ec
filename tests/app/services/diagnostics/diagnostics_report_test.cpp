/*
 * Compares the diagnostics report with its full expected text, since the layout itself is what a
 * reader gets to see. The report joins an environment, an optional description and the log's
 * lines; current() takes those lines from the shared log, while build() is handed them directly.
 * The last test checks how the environment is gathered on the running machine.
 */
#include "services/diagnostics/diagnostics_report.h"

#include "services/diagnostics/diagnostics_log.h"
#include "support/chat_db_fixture.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Fixed values, so that the expected text does not depend on the machine running the test.
const DiagnosticsEnvironment kEnvironment{"1.4.0 (212)", "Debian GNU/Linux 12 (bookworm)", "x86_64", true};

class DiagnosticsReportTest : public ::testing::Test {
protected:
    // The log in memory only, at a fixed time.
    void SetUp() override
    {
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
        DiagnosticsLog::setClock([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)); });
    }
    void TearDown() override { DiagnosticsLog::reset(); }
};

} // namespace

TEST_F(DiagnosticsReportTest, ReportTextIsExact)
{
    DiagnosticsLog::event(QStringLiteral("app.start"));
    DiagnosticsLog::event(QStringLiteral("export.finished"), {{"format", "pdf"}});

    // The labels are padded so that every value starts in the same column, 19 characters in.
    const QString header = "Larkvault diagnostics report\n"
                           "================================\n"
                           "\n"
                           "App version:       1.4.0 (212)\n"
                           "System:            Debian GNU/Linux 12 (bookworm)\n"
                           "Architecture:      x86_64\n"
                           "Library access:    granted\n";
    const QString activity = "\n"
                             "Recent activity\n"
                             "---------------\n"
                             "09:05:07  app.start\n"
                             "09:05:07  export.finished format=pdf\n"
                             "\n"
                             "This report contains no personal or identifiable information.\n"
                             "Everything above is visible to you exactly as it will be sent \u2014\n"
                             "read it before you do.\n";
    // This block goes between the header and the activity, and brings its own leading blank line.
    const QString told = "\n"
                         "What the tester was doing\n"
                         "-------------------------\n"
                         "exported to PDF\n"
                         "  and it hung\n";
    struct Case {
        QString description;
        QString expected;
    };
    // A description of nothing but whitespace leaves the whole section out. Otherwise only its
    // outer ends are trimmed: the line break and the indent before "and it hung" stay.
    const std::vector<Case> cases = {
        {"", header + activity},
        {" \n\t ", header + activity},
        {"\n  exported to PDF\n  and it hung  \n", header + told + activity},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DiagnosticsReport::current(kEnvironment, c.description), c.expected) << c.description.toStdString();
}

TEST_F(DiagnosticsReportTest, NothingRecordedAndNoAccessStillMakeAWholeReport)
{
    DiagnosticsEnvironment environment = kEnvironment;
    environment.libraryAccess = false;
    environment.architecture = "unknown";
    // With no log lines the activity section is kept and says so, and with no description the
    // section about the tester is missing.
    EXPECT_EQ(DiagnosticsReport::build({}, environment, {}),
              "Larkvault diagnostics report\n"
              "================================\n"
              "\n"
              "App version:       1.4.0 (212)\n"
              "System:            Debian GNU/Linux 12 (bookworm)\n"
              "Architecture:      unknown\n"
              "Library access:    not granted\n"
              "\n"
              "Recent activity\n"
              "---------------\n"
              "(nothing recorded)\n"
              "\n"
              "This report contains no personal or identifiable information.\n"
              "Everything above is visible to you exactly as it will be sent \u2014\n"
              "read it before you do.\n");
}

TEST_F(DiagnosticsReportTest, LibraryAccessIsATestOpenOfTheLibraryInUse)
{
    ChatDbFixture fixture;
    QTemporaryDir empty;
    // The flag comes from trying the given path: the fixture's database can be opened, whereas the
    // second path names a file that does not exist in an otherwise valid folder.
    EXPECT_TRUE(DiagnosticsEnvironment::gather(fixture.databasePath()).libraryAccess);
    EXPECT_FALSE(DiagnosticsEnvironment::gather(empty.filePath("chat.db")).libraryAccess);
    // The name varies with the machine, so it is only required not to be empty.
    EXPECT_FALSE(DiagnosticsEnvironment::machineArchitecture().isEmpty());
}
