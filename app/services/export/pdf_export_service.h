#pragma once

#include "services/export/export_location.h"
#include "services/export/export_request.h"

#include <QFuture>

#include <memory>

class EmojiImages;

// A conversation as a paginated A4 PDF: the title and metadata box, then each
// message as a tinted block with a numbered heading, its picture and its text, emoji
// drawn as pictures from the host.
class PdfExportService {
public:
    // Asks where to save first ("PDF files", .pdf); nothing is built when the user
    // cancels. The emoji are drawn by emoji on the UI thread, the document is laid out
    // and written on a worker (progress per message). The request's exportedAt is the
    // metadata's export date.
    static QFuture<ExportResult> exportConversation(const ExportRequest &request,
                                                    const ExportProgress &progress,
                                                    const SaveLocationChooser &choose,
                                                    std::shared_ptr<EmojiImages> emoji);
};
