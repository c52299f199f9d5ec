#pragma once

#include "services/export/document_output.h"
#include "services/export/export_location.h"
#include "services/export/export_request.h"

#include <QFuture>
#include <QJsonObject>
#include <QString>

// A conversation for programs, as JSON Lines (UTF-8, one compact object per line, each
// ended by a line feed): a header object with the conversation, the options and the
// content digest, then one object per item in the export's order, a message or a
// reaction to a message not shown.
class JsonExportService {
public:
    // Asks where to save it ("JSON Lines files", .jsonl), then writes the lines there
    // as they are built.
    static QFuture<ExportResult> exportConversation(const ExportRequest &request,
                                                    const SaveLocationChooser &choose);
    static QString buildJsonLines(const ExportRequest &request);

    // ISO 8601 local time with its offset from UTC: "2024-03-05T09:15:00+01:00".
    static QString isoDate(const QDateTime &date);

private:
    static void write(DocumentOutput &out, const ExportRequest &request);
};
