#pragma once

#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

// Where the preview panel stands in a window of W × H: the size and position the user
// last gave a panel in this process, or the default; moves keep its title bar
// reachable and resizes keep it within limits. Each move or resize is remembered.
class PreviewPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr qreal kMinWidth = 360;
    static constexpr qreal kMinHeight = 260;
    static constexpr qreal kKeptInside = 120; // of the panel's width, when dragged aside
    static constexpr qreal kTitleReach = 44;  // of its top, above the window's bottom

    using QObject::QObject;

    Q_INVOKABLE QRectF initial(qreal windowWidth, qreal windowHeight) const;
    Q_INVOKABLE QRectF moved(const QRectF &panel, qreal dx, qreal dy, qreal windowWidth, qreal windowHeight);
    Q_INVOKABLE QRectF resized(const QRectF &panel, qreal dx, qreal dy, qreal windowWidth, qreal windowHeight);

    // Forgets what was remembered (for tests).
    static void forget();
};
