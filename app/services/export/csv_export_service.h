#pragma once

#include "services/export/document_output.h"
#include "services/export/export_location.h"
#include "services/export/export_request.h"

#include <QFuture>
#include <QString>

// A conversation as a spreadsheet: one row per message, UTF-8 with a byte order
// mark, rows ended by CR LF.
class CsvExportService {
public:
    // Asks where to save it ("CSV files", .csv), then writes the document there as it
    // is built.
    static QFuture<ExportResult> exportConversation(const ExportRequest &request,
                                                    const SaveLocationChooser &choose);
    static QString buildCsv(const ExportRequest &request);

private:
    static void write(DocumentOutput &out, const ExportRequest &request);
};
