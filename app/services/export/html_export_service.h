#pragma once

#include "services/export/export_location.h"
#include "services/export/export_request.h"

#include <QFuture>
#include <QHash>
#include <QString>

// Attachment path → "data:<type>;base64,<bytes>".
using PictureDataMap = QHash<QString, QString>;

// A conversation as one self-contained HTML page: chat bubbles, day headings,
// pictures embedded as data addresses, no scripts and nothing fetched.
class HtmlExportService {
public:
    // Resolves the pictures and builds the page on a worker (progress per message),
    // then asks where to save it ("HTML files", .html).
    static QFuture<ExportResult> exportConversation(const ExportRequest &request,
                                                    const ExportProgress &progress,
                                                    const SaveLocationChooser &choose);
    // Each distinct picture once; pictures that cannot be read are left out. Blocking.
    static PictureDataMap resolveImageDataUris(const QList<Message> &messages,
                                               const ExportProgress &progress);
    static QString buildHtml(const ExportRequest &request, const PictureDataMap &pictures);
    static QString escapeHtml(const QString &text);
};
