#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

class QQuickWindow;

// What a window shows, without pixels: one record per visible item whose objectName is
// an interface key (popups included), in scene coordinates. For scripts and reviewers.
class KeysDump {
public:
    static QList<QJsonObject> entries(QQuickWindow *window);
    // One compact JSON object per line.
    static QByteArray lines(QQuickWindow *window);
};
