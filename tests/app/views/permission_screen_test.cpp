// The permission screen: Choose Folder asks the host for the Messages folder, Try Again
// tests the library again, and a failure says why in the message bar.
#include "app/views/root_view.h"
#include "binary_messenger.h"
#include "method_channel.h"
#include "services/library/contact_lookup_service.h"
#include "shell/ui_keys.h"
#include "support/chat_db_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QString kFailure = "No Messages library could be read there yet. Choose its folder and try again.";

TEST(PermissionScreenTest, TryAgainExplainsAndChooseFolderOpensTheChosenLibrary)
{
    ChatDbFixture fixture;
    QTemporaryDir empty;
    QList<QString> answers = {empty.path(), fixture.messagesFolder()};
    embedding::LocalMessenger host;
    embedding::MethodChannel(&host, "com.larkvault.app/grant")
        .setMethodCallHandler([&](const embedding::MethodCall &, embedding::MethodResultReply reply) {
            reply.success(embedding::EncodableValue(answers.takeFirst()));
        });
    ContactLookupService contacts;
    const auto owned = stateWithoutLibrary(&contacts, FolderGrant(&host));
    AppState &state = *owned;
    RootView root;
    ASSERT_NO_FATAL_FAILURE(root.show(&state));

    ASSERT_TRUE(root.shown(UiKeys::permissionScreen));
    EXPECT_EQ(root.text(UiKeys::permissionChooseFolderButton), "Choose Folder…");
    EXPECT_EQ(root.text(UiKeys::permissionTryAgainButton), "Try Again");
    EXPECT_FALSE(root.shown(UiKeys::permissionMessageBar));

    // Pressed again and again: the bar each time, the screen unchanged.
    for (int press = 0; press < 2; ++press) {
        ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::permissionTryAgainButton));
        ASSERT_TRUE(root.shown(UiKeys::permissionMessageBar));
        EXPECT_EQ(root.text(UiKeys::permissionMessageBar), kFailure + "\n" + state.accessProblem());
        EXPECT_FALSE(state.accessProblem().isEmpty());
        EXPECT_TRUE(root.shown(UiKeys::permissionScreen));
    }

    QSignalSpy unreadable(&state, &AppState::messagesFolderUnreadable);
    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::permissionChooseFolderButton));
    ASSERT_TRUE(eventually([&] { return unreadable.count() == 1; })) << "an empty folder was chosen";
    EXPECT_EQ(root.text(UiKeys::permissionMessageBar), kFailure + "\n" + state.accessProblem());
    EXPECT_TRUE(root.shown(UiKeys::permissionScreen));

    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::permissionChooseFolderButton));
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::homeScreen); }));
    EXPECT_EQ(state.databasePath(), fixture.databasePath());
    EXPECT_FALSE(root.item(UiKeys::permissionScreen));
}

TEST(PermissionScreenTest, TabReachesTryAgain)
{
    ContactLookupService contacts;
    const auto state = stateWithoutLibrary(&contacts);
    RootView root;
    ASSERT_NO_FATAL_FAILURE(root.show(state.get()));
    EXPECT_TRUE(root.item(UiKeys::permissionChooseFolderButton)->hasActiveFocus());
    QTest::keyClick(&root.view, Qt::Key_Tab);
    EXPECT_TRUE(root.item(UiKeys::permissionTryAgainButton)->hasActiveFocus());
    QTest::keyClick(&root.view, Qt::Key_Return);
    EXPECT_TRUE(root.shown(UiKeys::permissionMessageBar));
}

// A library named at start-up that cannot be opened says why on the first frame, as a
// backup that fails does.
TEST(PermissionScreenTest, AStartUpReasonIsShownAtOnce)
{
    QTemporaryDir folder;
    const QString damaged = folder.filePath("chat.db");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    ContactLookupService contacts;
    AppState state(DatabaseService(damaged), false, false, &contacts, FolderGrant(nullptr),
                   std::make_shared<EmojiImages>(nullptr), idleIndexing);
    const QString reason = DatabaseService(damaged).openProblem();
    ASSERT_FALSE(reason.isEmpty());
    state.explainUnopened(reason);
    RootView root;
    ASSERT_NO_FATAL_FAILURE(root.show(&state));
    ASSERT_TRUE(root.shown(UiKeys::permissionScreen));
    ASSERT_TRUE(root.shown(UiKeys::permissionMessageBar));
    EXPECT_EQ(root.text(UiKeys::permissionMessageBar), kFailure + "\n" + reason);
}

} // namespace
