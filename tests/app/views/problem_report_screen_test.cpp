// The problem report page: opened from the sidebar header or Help, it shows the report
// as it will be copied, follows the typing, copies, and Escape or Back leave it.
#include "app/providers/provider_support.h"
#include "app/views/root_view.h"
#include "services/diagnostics/diagnostics_log.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "shell/ui_keys.h"
#include "support/chat_db_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

class ProblemReportScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
        state = std::make_unique<AppState>(DatabaseService(fixture.databasePath()), true, false, &contacts,
                                           FolderGrant(nullptr), std::make_shared<EmojiImages>(nullptr),
                                           idleIndexing);
        ASSERT_NO_FATAL_FAILURE(root.show(state.get()));
    }
    void TearDown() override { DiagnosticsLog::reset(); }

    ChatDbFixture fixture;
    ContactLookupService contacts;
    std::unique_ptr<AppState> state;
    RootView root;
};

TEST_F(ProblemReportScreenTest, HeaderButtonOpensTheReportWhichFollowsTypingAndCopies)
{
    ASSERT_TRUE(root.shown(UiKeys::reportProblemButton));
    EXPECT_EQ(root.text(UiKeys::reportProblemButton), "Report a problem");
    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::reportProblemButton));
    ASSERT_TRUE(root.shown(UiKeys::reportProblemScreen));
    EXPECT_FALSE(root.shown(UiKeys::homeScreen));

    const auto report = [&] { return root.text(UiKeys::reportProblemText); };
    EXPECT_TRUE(report().startsWith("Larkvault diagnostics report\n"));
    EXPECT_TRUE(report().contains("\nLibrary access:    granted\n")) << report().toStdString();
    EXPECT_FALSE(report().contains("What the tester was doing"));
    EXPECT_EQ(root.item(UiKeys::reportProblemText)->property("font").value<QFont>().family(), "DejaVu Sans Mono");

    ASSERT_TRUE(root.item(UiKeys::reportProblemDescription)->hasActiveFocus());
    root.type("  it hung ");
    EXPECT_TRUE(report().contains("What the tester was doing\n-------------------------\nit hung\n"))
        << report().toStdString();

    EXPECT_EQ(root.text(UiKeys::reportProblemCopyButton), "Copy report");
    const QString shown = report();
    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::reportProblemCopyButton));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shown);
    EXPECT_EQ(root.text(UiKeys::reportProblemCopyButton), "Copied");
    EXPECT_EQ(DiagnosticsLog::entries().filter("report.copied").size(), 1);
    EXPECT_TRUE(report().contains("report.copied")) << "the copy shows in the report at once";

    QTest::keyClick(&root.view, Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::homeScreen); }));
    EXPECT_FALSE(root.item(UiKeys::reportProblemScreen));

    // Reopened from Help, it starts empty.
    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::menuHelp));
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::menuReportProblem); }));
    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::menuReportProblem));
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::reportProblemScreen); }));
    EXPECT_EQ(root.text(UiKeys::reportProblemCopyButton), "Copy report");
    EXPECT_EQ(root.text(UiKeys::reportProblemDescription), "");
    ASSERT_TRUE(root.item(UiKeys::reportProblemDescription)->hasActiveFocus());
    QTest::keyClick(&root.view, Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::homeScreen); })) << "Escape while typing";

    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::reportProblemButton));
    ASSERT_TRUE(root.shown(UiKeys::reportProblemScreen));
    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::reportProblemBackButton));
    EXPECT_TRUE(eventually([&] { return root.shown(UiKeys::homeScreen); }));
}

} // namespace
