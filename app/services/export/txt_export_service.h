#pragma once

#include "services/export/export_location.h"
#include "services/export/export_request.h"

#include <QFuture>
#include <QString>

// A conversation as a plain-text transcript (UTF-8, line feeds, no final line feed).
class TxtExportService {
public:
    // Builds the transcript, then asks where to save it ("Text files", .txt).
    static QFuture<ExportResult> exportConversation(const ExportRequest &request,
                                                    const SaveLocationChooser &choose);
    // The transcript; "" without messages.
    static QString formatMessages(const ExportRequest &request);
};
