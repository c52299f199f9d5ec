// LVT_KEYS_DUMP's lines: every visible keyed item with its type, text, state and place.
#include "app/views/root_view.h"
#include "services/library/contact_lookup_service.h"
#include "shell/keys_dump.h"
#include "shell/ui_keys.h"

#include <QJsonDocument>

namespace {

TEST(KeysDumpTest, VisibleKeyedItemsWithTypeTextStateAndPlace)
{
    ContactLookupService contacts;
    const auto state = stateWithoutLibrary(&contacts);
    RootView root;
    ASSERT_NO_FATAL_FAILURE(root.show(state.get()));

    QMap<QString, QJsonObject> byKey;
    const QList<QByteArray> lines = KeysDump::lines(&root.view).split('\n');
    ASSERT_EQ(lines.last(), "") << "every line ends";
    for (const QByteArray &line : lines.first(lines.size() - 1)) {
        QJsonParseError error;
        const QJsonObject entry = QJsonDocument::fromJson(line, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(UiKeys::isInterfaceKey(entry["key"].toString())) << line.toStdString();
        byKey.insert(entry["key"].toString(), entry);
    }

    const QJsonObject button = byKey.value(UiKeys::permissionChooseFolderButton);
    QQuickItem *item = root.item(UiKeys::permissionChooseFolderButton);
    const QPointF place = item->mapToScene({});
    EXPECT_EQ(button["type"], "PrimaryButton");
    EXPECT_EQ(button["text"], "Choose Folder…");
    EXPECT_EQ(button["enabled"], true);
    EXPECT_EQ(button["x"].toDouble(), place.x());
    EXPECT_EQ(button["y"].toDouble(), place.y());
    EXPECT_EQ(button["width"].toDouble(), item->width());
    EXPECT_EQ(button["height"].toDouble(), item->height());
    EXPECT_EQ(byKey.value(UiKeys::permissionScreen)["type"], "PermissionScreen");
    EXPECT_FALSE(byKey.value(UiKeys::permissionScreen).contains("text"));
    EXPECT_EQ(byKey.value(UiKeys::menuFile)["text"], "File");
    EXPECT_FALSE(byKey.contains(UiKeys::permissionMessageBar)) << "hidden";
    EXPECT_FALSE(byKey.contains(UiKeys::aboutDialog)) << "closed";

    QMetaObject::invokeMethod(root.view.rootObject(), "showAbout");
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::aboutDialog); }));
    bool aboutListed = false;
    for (const QJsonObject &entry : KeysDump::entries(&root.view))
        aboutListed = aboutListed || (entry["key"] == UiKeys::aboutDialog && entry["type"] == "AboutDialog");
    EXPECT_TRUE(aboutListed) << "an open dialog, by the key on the popup";
}

} // namespace
