#pragma once

// The application's root view over a given state, shown offscreen, with controls found
// by interface key anywhere in the window (open menus and dialogs included).

#include "app/providers/provider_support.h"
#include "services/platform/emoji_images.h"
#include "shell/app_state.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <memory>

// Generated with the QML module of the core library.
void qml_register_types_Larkvault();

// The state of a start on a library that cannot be read: the permission screen.
inline std::unique_ptr<AppState> stateWithoutLibrary(ContactLookupService *contacts,
                                                     FolderGrant folders = FolderGrant(nullptr))
{
    return std::make_unique<AppState>(DatabaseService("/nowhere/chat.db"), false, false, contacts, folders,
                                      std::make_shared<EmojiImages>(nullptr), idleIndexing);
}

class RootView {
public:
    // The window of a laptop screen, large enough for the whole sidebar and chat.
    void show(AppState *state, QSize size = QSize(1280, 800))
    {
        qml_register_types_Larkvault();
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        state->serveTo(view.engine());
        view.setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(state)}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
        view.setSource(QUrl(QStringLiteral("qrc:/Larkvault/Main.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QQuickItem *item(const QString &key) const { return find(view.contentItem(), key); }
    bool shown(const QString &key) const
    {
        const QQuickItem *found = item(key);
        return found && found->isVisible() && found->width() > 0 && found->height() > 0;
    }
    QString text(const QString &key) const
    {
        const QQuickItem *found = item(key);
        return found ? found->property("text").toString() : QStringLiteral("<no %1>").arg(key);
    }
    void click(const QString &key)
    {
        // Items stand where the last polish put them; a click aims at the next frame's place.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(&view)) << key.toStdString();
        QQuickItem *target = item(key);
        ASSERT_TRUE(target && target->isVisible()) << key.toStdString();
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    // Into the focused item, a character at a time.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, &view, Qt::Key(c.toUpper().unicode()), c, Qt::NoModifier);
    }

    QQuickView view;

    // The control with the key at or under an item.
    static QQuickItem *find(QQuickItem *item, const QString &key)
    {
        if (!item)
            return nullptr;
        // A popup's key is on the popup, which is not an item; its item stands for it.
        const QObject *owner = item->parent();
        if (item->objectName() == key
            || (owner && !qobject_cast<const QQuickItem *>(owner) && owner->objectName() == key))
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = find(child, key))
                return found;
        }
        return nullptr;
    }
};
