#pragma once

// A window for view tests that host one widget in a small QML scene: controls are
// found by key anywhere in the window (popups live in its overlay, outside the scene's
// root item), clicked at their centre and typed into one key at a time.

#include "support/qt_print.h"

#include <QIcon>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// Generated with the QML module of the core library.
void qml_register_types_Larkvault();

class QuickTestWindow {
public:
    QuickTestWindow()
    {
        qml_register_types_Larkvault();
        // The offscreen platform knows no icon theme. Icons only for saved frames: Qt 6.4
        // keeps the pictures of loaded SVG icons past exit, which the leak checker reports.
        if (QIcon::themeName().isEmpty() && !qEnvironmentVariableIsEmpty("LVT_VIEW_TEST_SCREENSHOT_DIR")) {
            QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
            QIcon::setThemeName(QStringLiteral("breeze"));
        }
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
    }

    // Shows the scene written in QML, with the given initial properties.
    void show(const QByteArray &qml, const QVariantMap &properties = {}, QSize size = {900, 700})
    {
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/view_test_scene.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        QObject *created = component.createWithInitialProperties(properties, view.rootContext());
        ASSERT_TRUE(created) << component.errorString().toStdString();
        auto *root = qobject_cast<QQuickItem *>(created);
        ASSERT_TRUE(root);
        view.setContent(QUrl(), nullptr, root);
        view.resize(size);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QObject *root() const { return view.rootObject(); }

    QQuickItem *item(const QString &key) const { return find(view.contentItem(), key); }
    // Every visible item with that key, in the order of the scene.
    QList<QQuickItem *> shownItems(const QString &key) const
    {
        QList<QQuickItem *> found;
        collect(
            view.contentItem(),
            [&](QQuickItem *item) { return item->objectName() == key && item->isVisible(); }, found);
        return found;
    }
    // The visible items showing that text.
    QList<QQuickItem *> showing(const QString &text) const
    {
        QList<QQuickItem *> found;
        collect(
            view.contentItem(),
            [&](QQuickItem *item) { return item->isVisible() && item->property("text").toString() == text; },
            found);
        return found;
    }
    void click(QQuickItem *target)
    {
        waitForFrame();
        ASSERT_TRUE(target);
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    QString text(const QString &key) const
    {
        QQuickItem *found = item(key);
        return found ? found->property("text").toString() : QStringLiteral("<no %1>").arg(key);
    }
    bool shown(const QString &key) const
    {
        QQuickItem *found = item(key);
        return found && found->isVisible() && found->width() > 0 && found->height() > 0;
    }
    bool enabled(const QString &key) const
    {
        QQuickItem *found = item(key);
        return found && found->isEnabled();
    }
    // Positioners and layouts place their items when the next frame is drawn.
    void waitForFrame()
    {
        QSignalSpy swapped(&view, &QQuickWindow::frameSwapped);
        view.update();
        swapped.wait(5000);
    }
    void click(const QString &key)
    {
        QQuickItem *target = item(key);
        ASSERT_TRUE(target) << key.toStdString();
        ASSERT_TRUE(target->isVisible()) << key.toStdString();
        click(target);
    }
    // Each character as its own key press into the focused control.
    void type(const QString &characters)
    {
        for (const QChar c : characters)
            QTest::sendKeyEvent(QTest::Click, &view, Qt::Key_unknown, c, Qt::NoModifier);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&view, key, modifiers);
    }
    QString focusedKey() const
    {
        return view.activeFocusItem() ? view.activeFocusItem()->objectName() : QString();
    }

    // A frame of the window, for looking at the screen by hand.
    void saveFrameIfAsked(const QString &name)
    {
        const QString folder = qEnvironmentVariable("LVT_VIEW_TEST_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            view.grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    QQuickView view;

private:
    template <typename Match>
    static void collect(QQuickItem *item, const Match &match, QList<QQuickItem *> &found)
    {
        if (!item)
            return;
        if (match(item))
            found.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child, match, found);
    }
    static QQuickItem *find(QQuickItem *item, const QString &key)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == key)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = find(child, key))
                return found;
        }
        return nullptr;
    }
};
