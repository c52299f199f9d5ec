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
    // The data address (ASCII) of a picture, or none when it cannot be shown. Asked for
    // every picture path, in the order of the messages and of their pictures.
    using PictureSource = std::function<std::optional<QByteArray>(const QString &path)>;

    static void write(DocumentOutput &out, const ExportRequest &request, const PictureSource &pictures,
                      const ExportProgress &progress);
};
