#pragma once

// The home screen shown over a small library for the sidebar's view tests, with the
// keystroke delay fired by hand and an attachment index driven by the test.

#include "app/providers/provider_support.h"
#include "providers/sidebar_state.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "shell/app_state.h"
#include "shell/ui_keys.h"
#include "support/chat_db_fixture.h"

#include <QIcon>
#include <QLocale>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <memory>

// Generated with the QML module of the core library.
void qml_register_types_Larkvault();

class SidebarViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qml_register_types_Larkvault();
        // As the host does offscreen: icons by name from Breeze.
        QIcon::setThemeName(QStringLiteral("breeze"));
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
    }
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override
    {
        view.reset();
        state.reset();
        QLocale::setDefault(QLocale::c());
    }

    // The root view over the fixture's library, its conversations listed.
    void show()
    {
        state = std::make_unique<AppState>(DatabaseService(fixture.databasePath()), true, false, &contacts,
                                           FolderGrant(nullptr), std::make_shared<EmojiImages>(nullptr),
                                           [this](const DatabaseService &, bool) { return makeIndex(); });
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        state->serveTo(view->engine());
        view->setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(state.get())}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1000, 700);
        view->setSource(QUrl(QStringLiteral("qrc:/Larkvault/Main.qml")));
        ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        auto *sidebar = view->rootObject()->findChild<SidebarState *>();
        ASSERT_TRUE(sidebar);
        auto manual = std::make_unique<ManualTimer>();
        timer = manual.get();
        sidebar->useTimer(std::move(manual));
        ASSERT_TRUE(eventually([this] { return !state->conversations()->isLoading(); }));
    }

    static QQuickItem *findItem(QQuickItem *item, const QString &key)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == key)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findItem(child, key))
                return found;
        }
        return nullptr;
    }
    // Items of popups live under the window's overlay, so search from the content item.
    QQuickItem *item(const QString &key) { return findItem(view->contentItem(), key); }
    QObject *object(const QString &key) { return view->rootObject()->findChild<QObject *>(key); }
    QString text(const QString &key)
    {
        QQuickItem *found = item(key);
        return found ? found->property("text").toString() : QStringLiteral("<%1 missing>").arg(key);
    }
    bool shown(const QString &key)
    {
        QQuickItem *found = item(key);
        if (!found || found->width() <= 0 || found->height() <= 0)
            return false;
        for (QQuickItem *up = found; up; up = up->parentItem()) {
            if (!up->isVisible() || up->opacity() == 0)
                return false;
        }
        return true;
    }
    bool opened(const QString &popupKey)
    {
        return object(popupKey) && object(popupKey)->property("opened").toBool();
    }
    // No popup is still opening or closing, so a click lands where it is aimed.
    bool popupsSettled()
    {
        for (QObject *child : view->rootObject()->findChildren<QObject *>()) {
            if (child->inherits("QQuickPopup") &&
                child->property("visible").toBool() != child->property("opened").toBool())
                return false;
        }
        return true;
    }
    void click(const QString &key)
    {
        ASSERT_TRUE(eventually([&] { return shown(key) && popupsSettled(); })) << key.toStdString();
        // Views place their items when the window is polished, before its next frame: a
        // menu just opened still has its items where they stood when it last closed.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(view.get())) << key.toStdString();
        QQuickItem *target = item(key);
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(view.get(), c.toLatin1());
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view.get(), key, modifiers);
    }
    // A frame of the window, for looking at the screen by hand.
    void saveFrameIfAsked(const QString &name)
    {
        const QString folder = qEnvironmentVariable("LVT_VIEW_TEST_SCREENSHOTS");
        if (!folder.isEmpty())
            view->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Fires the keystroke delay and waits for the search it starts.
    void searchNow()
    {
        ASSERT_TRUE(timer->isPending());
        timer->fire();
        ASSERT_TRUE(eventually([this] { return !state->search()->isSearching(); }));
    }

    // The attachment index the state makes, whose runs the test drives.
    AttachmentIndexProvider *makeIndex()
    {
        AttachmentIndexSources sources{
            .run =
                [this](auto, AttachmentIndexer::OnStart onStart, auto) {
                    indexStarted = std::move(onStart);
                    indexReport = std::make_shared<QPromise<IndexRunReport>>();
                    indexReport->start();
                    return indexReport->future();
                },
            .progress = [this] { return QtFuture::makeReadyFuture(indexProgressAfter); },
            .summary = [this] { return QtFuture::makeReadyFuture(indexSummaryAfter); },
            .failedAttachments = [] { return QtFuture::makeReadyFuture(QList<FailedAttachment>()); },
            .placeMessages = {},
            .index = std::nullopt,
        };
        return new AttachmentIndexProvider(std::move(sources), nullptr, std::make_unique<ManualTimer>());
    }

    ChatDbFixture fixture;
    ContactLookupService contacts;
    std::unique_ptr<AppState> state;
    std::unique_ptr<QQuickView> view;
    ManualTimer *timer = nullptr;
    AttachmentIndexer::OnStart indexStarted;
    std::shared_ptr<QPromise<IndexRunReport>> indexReport;
    IndexProgress indexProgressAfter;
    AttachmentSummary indexSummaryAfter;
};

// Three conversations: Ann (two "plan" messages, the newer one sent), Bob by SMS (one
// edited "plan"), and the group "Trip" (a photo in March).
struct SidebarLibrary {
    qint64 annPlan = 0, annReply = 0, bobPlan = 0, tripPhoto = 0;

    explicit SidebarLibrary(ChatDbFixture &fixture)
    {
        const QDateTime march(QDate(2024, 3, 5), QTime(9, 30));
        const qint64 ann = fixture.addHandle("ann@example.com");
        const qint64 bob = fixture.addHandle("bob@example.com", "SMS");
        const qint64 annChat = fixture.addChat("ann@example.com", {ann});
        const qint64 bobChat = fixture.addChat("bob@example.com", {bob}, std::nullopt, "SMS");
        const qint64 trip = fixture.addChat("chat7", {ann, bob}, QStringLiteral("Trip"));
        annPlan = fixture.addMessage(
            MessageSpec().text("the plan for the trip").from(ann).at(march).inChat(annChat));
        annReply = fixture.addMessage(
            MessageSpec().text("Plan B it is").fromMe().at(march.addSecs(3600)).inChat(annChat));
        bobPlan = fixture.addMessage(MessageSpec()
                                         .from(bob)
                                         .at(march.addDays(60))
                                         .edited({"a plam", "a plan"}, appleNanos(march.addDays(60)))
                                         .inChat(bobChat));
        tripPhoto =
            fixture.addMessage(MessageSpec().text("photos").fromMe().at(march.addDays(1)).inChat(trip));
        fixture.addAttachment(tripPhoto, {.fileName = "a.jpg", .mimeType = "image/jpeg", .contents = "x"});
    }
};
