#include "providers/preview_placement.h"

#include <algorithm>
#include <optional>

namespace {
// Process-wide, so the next preview opens where the last one was left.
std::optional<QSizeF> lastSize;
std::optional<QPointF> lastPosition;
} // namespace

QRectF PreviewPlacement::initial(qreal windowWidth, qreal windowHeight) const
{
    const QSizeF size = lastSize.value_or(QSizeF(std::min(windowWidth, 1400.0) * 0.52, windowHeight * 0.78));
    const QPointF position = lastPosition.value_or(
        QPointF((windowWidth - size.width()) / 2, (windowHeight - size.height()) / 2));
    return {position, size};
}

QRectF PreviewPlacement::moved(const QRectF &panel, qreal dx, qreal dy, qreal windowWidth, qreal windowHeight)
{
    const qreal left = std::clamp(panel.x() + dx, -panel.width() + kKeptInside,
                                  std::max(-panel.width() + kKeptInside, windowWidth - kKeptInside));
    const qreal top = std::clamp(panel.y() + dy, 0.0, std::max(0.0, windowHeight - kTitleReach));
    lastPosition = QPointF(left, top);
    return {*lastPosition, panel.size()};
}

QRectF PreviewPlacement::resized(const QRectF &panel, qreal dx, qreal dy, qreal windowWidth, qreal windowHeight)
{
    const qreal width = std::max(kMinWidth, std::min(panel.width() + dx, windowWidth - panel.x()));
    const qreal height = std::max(kMinHeight, std::min(panel.height() + dy, windowHeight - panel.y()));
    lastSize = QSizeF(width, height);
    return {panel.topLeft(), *lastSize};
}

void PreviewPlacement::forget()
{
    lastSize.reset();
    lastPosition.reset();
}
