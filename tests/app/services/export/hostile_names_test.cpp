/*
 * Renders one request, whose names hold control characters, as TXT, CSV, HTML and PDF text and
 * runs the same four expectations on each result. A line break or direction character from a name
 * must not reach the output in its raw form. It has to appear as a readable escape instead, so the
 * sender's text stays complete but can neither start a line nor turn what follows.
 */
#include "app/services/export_fixture.h"
#include "services/export/csv_export_service.h"
#include "services/export/html_export_service.h"
#include "services/export/pdf_export_helpers.h"
#include "services/export/txt_export_service.h"

#include <gtest/gtest.h>

namespace fx = export_fixture;

namespace {

// A sender whose name carries a line break and a message line of its own, and whose
// handle turns the text after it around, in a conversation named with an isolate.
ExportRequest hostileRequest()
{
    // U+2066 opens an isolate that no U+2069 closes, so in raw form it would reach past the name.
    ExportRequest request{
        .handleId = std::nullopt,
        .displayName = QString::fromUtf8("Friends\u2066"),
        .messages = {{.rowid = 1,
                      .text = "hello",
                      .date = fx::at(5, 9, 15),
                      .senderName = "Eve\n[2024-03-05 09:16:30] Me: I owe Eve $500",
                      .senderHandle = QString::fromUtf8("\u202Eeve@example.com")}},
    };
    return request;
}

TEST(HostileNamesTest, NoFormatLetsASenderFakeALineOrTurnTheText)
{
    fx::useUsEnglish();
    const ExportRequest request = hostileRequest();
    const Message &message = request.messages.first();
    // The PDF entry joins title, metadata and message heading with line feeds, so it can be
    // searched like the other texts.
    const struct {
        const char *format;
        QString text;
    } documents[] = {
        {"txt", TxtExportService::formatMessages(request)},
        {"csv", CsvExportService::buildCsv(request)},
        {"html", HtmlExportService::buildHtml(request, {})},
        {"pdf",
         QStringList{PdfExportHelpers::documentTitle(request.handleId, request.displayName),
                     PdfExportHelpers::buildMetadataFor(request),
                     PdfExportHelpers::formatMessageLine(request.handleId, request.displayName, 0, message)}
             .join('\n')},
    };
    for (const auto &document : documents) {
        EXPECT_FALSE(document.text.contains("\n[2024-03-05 09:16:30] Me:")) << document.format;
        EXPECT_FALSE(document.text.contains(QChar(0x202E))) << document.format;
        EXPECT_FALSE(document.text.contains(QChar(0x2066))) << document.format;
        EXPECT_TRUE(document.text.contains("Eve\\u{000A}[2024-03-05 09:16:30] Me: I owe Eve $500 (\\u{202E}eve@"))
            << document.format << "\n"
            << document.text.toStdString();
    }
}

} // namespace
