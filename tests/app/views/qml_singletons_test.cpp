// What QML reaches through the singletons: the interface keys, and the menu holders of
// the application state served to the engine.
#include "app/providers/provider_support.h"
#include "services/library/contact_lookup_service.h"
#include "shell/app_state.h"
#include "services/platform/emoji_images.h"
#include "shell/ui_keys.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

void qml_register_types_Larkvault();

namespace {

constexpr char kOfferingItem[] = R"(
import QtQml
import Larkvault
QtObject {
    property int attachmentRuns: 0
    property int nextRuns: 0
    property var openAttachments: function() { attachmentRuns += 1 }
    property var findNext: function() { nextRuns += 1 }
    readonly property string fieldKey: UiKeys.searchField
    readonly property string bubbleKey: UiKeys.messageBubble(42)
    readonly property string dayKey: UiKeys.dateRangeDay(new Date(2024, 2, 5))
    function offer() {
        AttachmentsMenuAction.registerAction(openAttachments)
        FindMenuAction.set(findNext, null)
    }
    function withdraw() {
        AttachmentsMenuAction.release(openAttachments)
        FindMenuAction.set(null, null)
    }
    function overwriteKey() { UiKeys.searchField = "changed" }
}
)";

TEST(QmlSingletonsTest, QmlFunctionsBecomeTheStateMenuActionsAndKeysMatch)
{
    qml_register_types_Larkvault();
    ContactLookupService contacts;
    AppState state(DatabaseService("/nowhere/chat.db"), false, false, &contacts, FolderGrant(nullptr),
                   std::make_shared<EmojiImages>(nullptr), idleIndexing);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    state.serveTo(&engine);
    QQmlComponent component(&engine);
    component.setData(kOfferingItem, QUrl(QStringLiteral("qrc:/offering.qml")));
    std::unique_ptr<QObject> item(component.create());
    ASSERT_TRUE(item) << component.errorString().toStdString();

    EXPECT_EQ(item->property("fieldKey").toString(), UiKeys::searchField);
    EXPECT_EQ(item->property("bubbleKey").toString(), UiKeys::messageBubble(42));
    EXPECT_EQ(item->property("dayKey").toString(), "date-range-day:2024-03-05");
    QMetaObject::invokeMethod(item.get(), "overwriteKey");
    EXPECT_EQ(item->property("fieldKey").toString(), UiKeys::searchField) << "keys cannot be changed from QML";

    AttachmentsMenuAction *attachments = state.attachmentsMenu();
    FindMenuAction *find = state.findMenu();
    QSignalSpy findChanged(find, &FindMenuAction::changed);
    QMetaObject::invokeMethod(item.get(), "offer");
    ASSERT_TRUE(attachments->hasAction());
    EXPECT_TRUE(find->hasNext());
    EXPECT_FALSE(find->hasPrevious());
    attachments->trigger();
    find->triggerNext();
    EXPECT_EQ(item->property("attachmentRuns").toInt(), 1);
    EXPECT_EQ(item->property("nextRuns").toInt(), 1);

    QMetaObject::invokeMethod(item.get(), "offer");
    EXPECT_EQ(findChanged.count(), 1) << "the same functions again change nothing";

    QMetaObject::invokeMethod(item.get(), "withdraw");
    EXPECT_FALSE(attachments->hasAction()) << "the function that registered releases";
    EXPECT_FALSE(find->hasNext());
}

} // namespace
