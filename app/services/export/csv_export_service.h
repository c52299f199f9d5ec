#pragma once

#include "services/export/export_location.h"
#include "services/export/export_request.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

// A conversation as a spreadsheet: one row per message, UTF-8 with a byte order
// mark, rows ended by CR LF.
class CsvExportService {
public:
    // Builds the document, then asks where to save it ("CSV files", .csv).
    static QFuture<ExportResult> exportConversation(const ExportRequest &request,
                                                    const SaveLocationChooser &choose);
    static QString buildCsv(const ExportRequest &request);
    // The header row and one row per message.
    static QList<QStringList> buildRows(const ExportAttachmentTexts &texts,
                                        const std::optional<QString> &handleId, const QString &displayName,
                                        const QList<Message> &messages);
};
