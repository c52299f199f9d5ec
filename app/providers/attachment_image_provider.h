#pragma once

#include <QQuickAsyncImageProvider>

// Pictures of attachments for views ("image://attachments/<percent-encoded path>"),
// read and decoded on a worker through ImageUtils (its cache, and the conversion of the
// kinds Qt cannot show). A missing or undecodable picture ends in an error, so the view
// can show the file instead.
class AttachmentImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr auto kId = "attachments";

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};
