#include "shell/keys_dump.h"

#include "shell/ui_keys.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// "Label" for QQuickLabel, "ConversationTile" for a type written in QML.
QString qmlTypeName(const QObject *object)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        const QString name = QString::fromLatin1(meta->className());
        for (const QLatin1StringView marker : {QLatin1StringView("_QMLTYPE_"), QLatin1StringView("_QML_")}) {
            const qsizetype at = name.indexOf(marker);
            if (at > 0)
                return name.left(at);
        }
        if (name.startsWith(QLatin1StringView("QQuick")))
            return name.mid(6);
        if (name.startsWith(QLatin1StringView("QQml")))
            continue;
        return name;
    }
    return {};
}

// A popup's key is on the popup, which is not an item; its item stands for it.
const QObject *keyHolder(const QQuickItem *item)
{
    if (UiKeys::isInterfaceKey(item->objectName()))
        return item;
    const QObject *owner = item->parent();
    if (owner && !qobject_cast<const QQuickItem *>(owner) && UiKeys::isInterfaceKey(owner->objectName()))
        return owner;
    return nullptr;
}

void collect(QQuickItem *item, QList<QJsonObject> &entries)
{
    if (!item->isVisible())
        return;
    if (const QObject *holder = keyHolder(item)) {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QJsonObject entry{{"key", holder->objectName()},
                          {"type", qmlTypeName(holder)},
                          {"enabled", item->isEnabled()},
                          {"x", box.x()},
                          {"y", box.y()},
                          {"width", box.width()},
                          {"height", box.height()}};
        const QVariant text = holder->property("text");
        if (text.typeId() == QMetaType::QString)
            entry.insert("text", text.toString());
        entries.append(entry);
    }
    for (QQuickItem *child : item->childItems())
        collect(child, entries);
}

} // namespace

QList<QJsonObject> KeysDump::entries(QQuickWindow *window)
{
    QList<QJsonObject> entries;
    if (window && window->contentItem())
        collect(window->contentItem(), entries);
    return entries;
}

QByteArray KeysDump::lines(QQuickWindow *window)
{
    QByteArray text;
    for (const QJsonObject &entry : entries(window))
        text += QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    return text;
}
