#pragma once

#include "models/message.h"
#include "services/export/export_attachment_texts.h"
#include "services/export/export_request.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// The texts and measures of the PDF document. Pure; safe on any thread.
class PdfExportHelpers {
public:
    // A4 portrait in points, 36-point margins.
    static constexpr double kPageWidth = 595.2755905511811;
    static constexpr double kPageHeight = 841.8897637795275;
    static constexpr double kMargin = 36;
    // The width inside the margins and a block's padding, at 300 pixels per inch.
    static constexpr double kMaxPictureWidth = kPageWidth - 2 * kMargin - 2 * 4;
    static constexpr double kMaxPictureHeight = kPageHeight / 2;
    static constexpr double kPointsPerPixel = 72.0 / 300.0;
    static constexpr int kAttachmentResamplePixels = 2147; // ceil(kMaxPictureWidth * 300 / 72)
    static constexpr int kPictureJpegQuality = 85;

    static QString documentTitle(const std::optional<QString> &handleId, const QString &name);
    // "#n  |  timestamp  |  sender"; a group event's has no sender.
    static QString formatMessageLine(const std::optional<QString> &handleId, const QString &name, int index,
                                     const Message &message);
    // The quoted original of a reply, the message text, edited suffix, edit history,
    // the notes under it (effect, service, reactions) and the attachment texts.
    static QString buildContent(const Message &message, const QStringList &attachmentBlocks, bool hasPicture,
                                const QString &conversationService);
    static QString buildMetadataFor(const ExportRequest &request);

    // The host name and the operating system's pretty name, as the first page names
    // the device.
    static QString deviceName();
    // PRETTY_NAME of an os-release file, unquoted; empty when the file has none.
    static QString prettyNameFromOsRelease(const QByteArray &osRelease);

    // A message text cut into blocks that fit a page: at most 55 units of 90
    // characters and 2000 characters each.
    static QStringList textChunks(const QString &text);
    // A line of more than 4950 characters cut at spaces where it can be.
    static QStringList fitLine(const QString &line);

    // The drawn size of a picture of the given pixels: 300 pixels per inch, at most
    // the page's inner width and half its height.
    static QSizeF pictureDrawSize(const QSize &pixels);
    // A picture as the document keeps it: transparency laid on white, encoded as JPEG
    // at quality 85. Empty when it cannot be encoded.
    static QByteArray documentJpeg(const QImage &picture);
};
