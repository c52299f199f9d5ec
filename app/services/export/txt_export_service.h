#pragma once

#include "services/export/document_output.h"
#include "services/export/export_location.h"
#include "services/export/export_request.h"

#include <QFuture>
#include <QString>

// A conversation as a plain-text transcript (UTF-8, line feeds, no final line feed).
class TxtExportService {
public:
    // Asks where to save it ("Text files", .txt), then writes the transcript there as
    // it is built.
    static QFuture<ExportResult> exportConversation(const ExportRequest &request,
                                                    const SaveLocationChooser &choose);
    // The transcript; "" without messages.
    static QString formatMessages(const ExportRequest &request);

private:
    static void write(DocumentOutput &out, const ExportRequest &request);
};
