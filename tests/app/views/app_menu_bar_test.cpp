// The menu bar: Find Next/Previous follow the open conversation's actions, Open Recent
// lists the exports newest first, Help opens the problem report and About.
#include "app/providers/provider_support.h"
#include "app/views/root_view.h"
#include "services/export/export_location.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "shell/app_info_object.h"
#include "shell/ui_keys.h"
#include "support/chat_db_fixture.h"
#include "support/scoped_env.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class AppMenuBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        ExportLocation::forgetRemembered();
    }
    void TearDown() override { ExportLocation::forgetRemembered(); }

    void show()
    {
        state = std::make_unique<AppState>(DatabaseService(fixture.databasePath()), true, false, &contacts,
                                           FolderGrant(nullptr), std::make_shared<EmojiImages>(nullptr),
                                           idleIndexing);
        ASSERT_NO_FATAL_FAILURE(root.show(state.get()));
    }
    // Opens a menu of the bar, then each submenu on the way.
    void open(const QList<QString> &path)
    {
        QTest::keyClick(&root.view, Qt::Key_Escape); // closes whatever is open
        QTest::keyClick(&root.view, Qt::Key_Escape);
        for (const QString &key : path) {
            ASSERT_TRUE(eventually([&] { return root.shown(key); })) << key.toStdString();
            ASSERT_NO_FATAL_FAILURE(root.click(key));
        }
    }
    QString exported(const QString &name)
    {
        const QString path = data.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        ExportLocation::remember(path);
        return path;
    }

    QTemporaryDir data;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().toUtf8()};
    ChatDbFixture fixture;
    ContactLookupService contacts;
    std::unique_ptr<AppState> state;
    RootView root;
};

TEST_F(AppMenuBarTest, FindCommandsAreEnabledOnlyWhileTheConversationOffersThem)
{
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(open({UiKeys::menuEdit, UiKeys::menuFind}));
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::menuFindNext); }));
    EXPECT_EQ(root.text(UiKeys::menuFindNext), "Find Next");
    EXPECT_EQ(root.text(UiKeys::menuFindPrevious), "Find Previous");
    EXPECT_FALSE(root.item(UiKeys::menuFindNext)->isEnabled()) << "no conversation open";
    EXPECT_FALSE(root.item(UiKeys::menuFindPrevious)->isEnabled());

    int next = 0;
    int previous = 0;
    state->findMenu()->set(makeMenuAction([&] { ++next; }), makeMenuAction([&] { ++previous; }));
    EXPECT_TRUE(root.item(UiKeys::menuFindNext)->isEnabled());
    EXPECT_TRUE(root.item(UiKeys::menuFindPrevious)->isEnabled());
    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::menuFindPrevious));
    EXPECT_EQ(previous, 1);
    QTest::keyClick(&root.view, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(next, 1) << "Ctrl+G";
    QTest::keyClick(&root.view, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(previous, 2) << "Shift+Ctrl+G";

    state->findMenu()->set(MenuAction(), MenuAction());
    ASSERT_NO_FATAL_FAILURE(open({UiKeys::menuEdit, UiKeys::menuFind}));
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::menuFindNext); }));
    EXPECT_FALSE(root.item(UiKeys::menuFindNext)->isEnabled()) << "closed again";
    EXPECT_FALSE(root.item(UiKeys::menuFindPrevious)->isEnabled());
    QTest::keyClick(&root.view, Qt::Key_Escape);
    QTest::keyClick(&root.view, Qt::Key_Escape);
    QTest::keyClick(&root.view, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(next, 1);
}

TEST_F(AppMenuBarTest, OpenRecentListsExportsNewestFirstAndIsReadWhenFileOpens)
{
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(open({UiKeys::menuFile, UiKeys::menuOpenRecent}));
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::menuNoRecentDocuments); }));
    EXPECT_EQ(root.text(UiKeys::menuNoRecentDocuments), "No Recent Documents");
    EXPECT_FALSE(root.item(UiKeys::menuNoRecentDocuments)->isEnabled());

    const QString older = exported("Ann.pdf");
    const QString newer = exported("Bob.csv");
    ASSERT_NO_FATAL_FAILURE(open({UiKeys::menuFile, UiKeys::menuOpenRecent}));
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::menuRecentExport(newer)); }));
    ASSERT_TRUE(root.shown(UiKeys::menuRecentExport(older)));
    EXPECT_FALSE(root.shown(UiKeys::menuNoRecentDocuments));
    EXPECT_EQ(root.text(UiKeys::menuRecentExport(newer)), "Bob.csv");
    EXPECT_EQ(root.text(UiKeys::menuRecentExport(older)), "Ann.pdf");
    EXPECT_LT(root.item(UiKeys::menuRecentExport(newer))->mapToScene({}).y(),
              root.item(UiKeys::menuRecentExport(older))->mapToScene({}).y());
}

TEST_F(AppMenuBarTest, FileAttachmentsRunsTheSidebarsActionAndIsDisabledWithout)
{
    ASSERT_NO_FATAL_FAILURE(show());
    state->attachmentsMenu()->release(state->attachmentsMenu()->action()); // whatever the sidebar offered
    ASSERT_NO_FATAL_FAILURE(open({UiKeys::menuFile}));
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::menuAttachments); }));
    EXPECT_EQ(root.text(UiKeys::menuAttachments), "Attachments…");
    EXPECT_FALSE(root.item(UiKeys::menuAttachments)->isEnabled());

    int runs = 0;
    state->attachmentsMenu()->registerAction(makeMenuAction([&] { ++runs; }));
    EXPECT_TRUE(root.item(UiKeys::menuAttachments)->isEnabled());
    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::menuAttachments));
    EXPECT_EQ(runs, 1);
}

TEST_F(AppMenuBarTest, AboutShowsTheVersionAndClosesWithEscapeOrEnter)
{
    ASSERT_NO_FATAL_FAILURE(show());
    for (const Qt::Key closing : {Qt::Key_Escape, Qt::Key_Return}) {
        ASSERT_NO_FATAL_FAILURE(open({UiKeys::menuHelp}));
        ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::menuAbout); }));
        EXPECT_EQ(root.text(UiKeys::menuAbout), "About Larkvault");
        ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::menuAbout));
        ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::aboutDialog); }));
        EXPECT_TRUE(root.text(UiKeys::aboutVersion).startsWith("Version " + AppInfoObject::version()));
        QTest::keyClick(&root.view, closing);
        EXPECT_TRUE(eventually([&] { return !root.shown(UiKeys::aboutDialog); })) << closing;
    }
}

} // namespace
