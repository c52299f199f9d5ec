#pragma once

#include "services/export/document_output.h"
#include "services/export/export_location.h"
#include "services/export/export_request.h"

#include <QFuture>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Attachment path → "data:<type>;base64,<bytes>".
using PictureDataMap = QHash<QString, QString>;

// A conversation as one self-contained HTML page: chat bubbles, day headings,
// pictures embedded as data addresses, no scripts and nothing fetched.
class HtmlExportService {
public:
    // Asks where to save it ("HTML files", .html), then writes the page there on a
    // worker as it is built (progress per message), each picture read, encoded and
    // written in its turn.
    static QFuture<ExportResult> exportConversation(const ExportRequest &request,
                                                    const ExportProgress &progress,
                                                    const SaveLocationChooser &choose);
    // Each distinct picture once; pictures that cannot be read are left out. Blocking.
    static PictureDataMap resolveImageDataUris(const QList<Message> &messages,
                                               const ExportProgress &progress);
    static QString buildHtml(const ExportRequest &request, const PictureDataMap &pictures);
    static QString escapeHtml(const QString &text);

private:
    // The data address (ASCII) of the picture of the message at an index, or none when
    // it cannot be shown. Asked in message order, for messages with a picture path.
    using PictureSource = std::function<std::optional<QByteArray>(int index)>;

    static void write(DocumentOutput &out, const ExportRequest &request, const PictureSource &pictures,
                      const ExportProgress &progress);
};
