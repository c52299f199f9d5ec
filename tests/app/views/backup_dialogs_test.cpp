// Choose Folder on a folder of phone backups: pick one by device and date, give the
// password of an encrypted one (a wrong one says so and lets the user try again).
#include "app/services/backup/backup_fixture.h"
#include "app/views/root_view.h"
#include "binary_messenger.h"
#include "method_channel.h"
#include "services/backup/backup_scratch.h"
#include "services/diagnostics/diagnostics_log.h"
#include "services/library/contact_lookup_service.h"
#include "shell/ui_keys.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

TEST(BackupDialogsTest, AFolderOfBackupsListsThemAndAnEncryptedOneAsksItsPassword)
{
    QTemporaryDir parent;
    const struct {
        const char *folder;
        const char *device;
        QDate date;
        std::optional<chatdb::BackupPassword> password;
    } backups[] = {
        {"00008020-old", "Old Phone", QDate(2025, 1, 2), std::nullopt},
        {"00008110-new", "Sam's iPhone 15 Pro Max (work phone, backed up every night)", QDate(2026, 2, 3),
         chatdb::BackupPassword{.password = "open sesame", .slowRounds = 20, .rounds = 10}},
    };
    for (const auto &b : backups)
        BackupFixture::writeOneMessageBackup(parent.filePath(b.folder), b.password,
                                             {.name = b.device, .date = QDateTime(b.date, QTime(8, 0), Qt::UTC)});

    embedding::LocalMessenger host;
    embedding::MethodChannel(&host, "com.larkvault.app/grant")
        .setMethodCallHandler([&](const embedding::MethodCall &, embedding::MethodResultReply reply) {
            reply.success(embedding::EncodableValue(parent.path()));
        });
    DiagnosticsLog::reset();
    ContactLookupService contacts;
    auto state = stateWithoutLibrary(&contacts, FolderGrant(&host));
    QString scratch;
    {
        RootView root;
        ASSERT_NO_FATAL_FAILURE(root.show(state.get()));

        // A dialog takes clicks where its controls are once it has opened and its layout is
        // done: drawing a frame runs the layout still pending, so positions are final.
        const auto opened = [&](const QString &key) {
            return eventually([&] {
                const QQuickItem *item = root.item(key);
                if (!item || !item->parent() || !item->parent()->property("opened").toBool())
                    return false;
                root.view.grabWindow();
                return true;
            });
        };
        ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::permissionChooseFolderButton));
        ASSERT_TRUE(opened(UiKeys::backupChoiceDialog));
        EXPECT_TRUE(root.text(UiKeys::backupChoice(0)).startsWith("Sam's iPhone 15 Pro Max")) << "newest first";
        EXPECT_TRUE(root.text(UiKeys::backupChoice(0)).endsWith(" (encrypted)"));
        // However long the device's name, its date and "Encrypted" stay in sight.
        const auto *shown = root.item(UiKeys::backupChoice(0))->property("contentItem").value<QQuickItem *>();
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->childItems().size(), 2);
        const QQuickItem *details = shown->childItems().at(1);
        EXPECT_TRUE(details->property("text").toString().endsWith(" · Encrypted"))
            << details->property("text").toString().toStdString();
        EXPECT_TRUE(details->property("text").toString().contains("2026"));
        EXPECT_FALSE(details->property("truncated").toBool());
        EXPECT_TRUE(root.text(UiKeys::backupChoice(1)).startsWith("Old Phone — "));
        EXPECT_TRUE(root.text(UiKeys::backupChoice(1)).contains("2025"));

        ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::backupChoice(0)));
        ASSERT_TRUE(opened(UiKeys::backupPasswordDialog));
        EXPECT_FALSE(root.shown(UiKeys::backupChoiceDialog));
        EXPECT_EQ(root.item(UiKeys::backupPasswordField)->property("echoMode").toInt(), 2) << "TextInput.Password";
        EXPECT_FALSE(root.item(UiKeys::backupPasswordOpenButton)->isEnabled()) << "nothing typed yet";

        root.item(UiKeys::backupPasswordField)->forceActiveFocus();
        root.type("open sesame!");
        root.view.grabWindow(); // the button enabled by the typing is laid out and drawn
        ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::backupPasswordOpenButton));
        ASSERT_TRUE(eventually([&] {
            return root.text(UiKeys::backupPasswordProblem) == "That password does not open this backup.";
        }));
        EXPECT_TRUE(root.shown(UiKeys::backupPasswordField)) << "the dialog stays for another try";
        EXPECT_EQ(root.text(UiKeys::backupPasswordField), "") << "the typed text is not kept";

        root.item(UiKeys::backupPasswordField)->forceActiveFocus();
        root.type("open sesame");
        QTest::keyClick(&root.view, Qt::Key_Return);
        ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::homeScreen); }));
        EXPECT_TRUE(state->databasePath().startsWith(BackupScratch::parentFolder()));
        scratch = QDir::cleanPath(state->databasePath() + "/../../..");
    }
    // Quitting ends the state, and the private folder with the decrypted files goes too.
    state.reset();
    EXPECT_FALSE(QFileInfo::exists(scratch)) << scratch.toStdString();
    const QStringList log = DiagnosticsLog::entries();
    EXPECT_EQ(log.filter("backup.open").size(), 2) << "the wrong password, then the right one";
    for (const QString &line : log)
        EXPECT_FALSE(line.contains("sesame") || line.contains("Sam")) << line.toStdString();
}

} // namespace
