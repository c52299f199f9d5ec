/*
 * Checks how format names are read, and runs one PDF export from loading to the saved file. The
 * job gets its messages, save dialog, emoji images and clock through ExportJobSources, so the test
 * supplies each of them and decides when the dialog answers. The job runs asynchronously: the test
 * waits until the dialog is asked for, answers it, and then waits for the result.
 */
#include "services/export/export_job.h"

#include "app/services/export_fixture.h"
#include "services/diagnostics/diagnostics_log.h"
#include "services/platform/emoji_images.h"
#include "support/event_loop.h"

#include <QPromise>

#include <gtest/gtest.h>

namespace fx = export_fixture;

namespace {

// The window offers every format but JSON Lines, which is for programs.
TEST(ExportFormatTest, EveryNameIsParsedAndNothingElse)
{
    // Case is ignored but blanks are not: "pdf " is refused. The name counts, not the file
    // extension, so "json" is a format while "jsonl", the extension of its files, is not.
    const struct {
        const char *text;
        std::optional<ExportFormat> format;
        bool offered;
    } cases[] = {
        {"txt", ExportFormat::txt, true},    {"CSV", ExportFormat::csv, true},
        {"Html", ExportFormat::html, true},  {"pdf", ExportFormat::pdf, true},
        {"JSON", ExportFormat::json, false}, {"jsonl", std::nullopt, false},
        {"doc", std::nullopt, false},        {"", std::nullopt, false},
        {"pdf ", std::nullopt, false},       {"htm", std::nullopt, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ExportFormats::parse(c.text), c.format) << c.text;
        // For "JSON" the two parsers differ: parse gives the format and parseOffered gives
        // nothing.
        EXPECT_EQ(ExportFormats::parseOffered(c.text), c.offered ? c.format : std::nullopt) << c.text;
        if (c.format) {
            EXPECT_EQ(ExportFormats::name(*c.format), QString(c.text).toLower());
        }
    }
    EXPECT_EQ(ExportFormats::extension(ExportFormat::json), "jsonl");
    EXPECT_EQ(ExportFormats::names(), QStringList({"txt", "csv", "html", "pdf", "json"}));
}

TEST(ExportJobTest, PdfCarriesTheTimeTheExportStarted)
{
    fx::useUsEnglish();
    DiagnosticsLog::reset();
    DiagnosticsLog::setLogDirectory(std::nullopt);
    QTemporaryDir folder;
    const QString picture = fx::writePicture(folder);
    // The clock hands these out in turn. A second reading would take 16:40 and leave the list
    // empty, which the size check at the end would catch.
    QList<QDateTime> times{QDateTime(QDate(2024, 4, 1), QTime(14, 5)),
                           QDateTime(QDate(2024, 4, 1), QTime(16, 40))};
    // Finished when the job asks for the save location, which tells the test that the job has come
    // that far.
    QPromise<void> asked;
    asked.start();
    // A QPromise can't be copied, so the test and the chooser share one through a pointer.
    auto dialog = std::make_shared<QPromise<SaveLocation>>();
    const ExportJobSources sources{
        .loadAll = [picture](const ConversationRange &,
                             bool) { return QtFuture::makeReadyFuture(fx::messages(picture)); },
        .attachmentTexts = {},
        .chooseSaveLocation =
            [dialog, &asked](const FileTypeGroup &, const QString &) {
                asked.finish();
                dialog->start();
                // This future has no result yet, so the job stays at the dialog until the test
                // adds one.
                return dialog->future();
            },
        .emoji = std::make_shared<EmojiImages>(nullptr),
        .clock = [&times] { return times.takeFirst(); },
    };
    QFuture<ExportResult> result = ExportJob::run({.conversation = {.key = "+15551234567"},
                                                   .displayName = "Ana Lima",
                                                   .participants = {"Ana Lima (+15551234567)"},
                                                   .newestFirst = false,
                                                   .format = ExportFormat::pdf},
                                                  sources, {});
    // The user takes a while in the save dialog.
    ASSERT_TRUE(waitFor(asked.future()));
    dialog->addResult(SaveLocation{SaveLocation::Kind::chosen, folder.filePath("ana.pdf")});
    // A result alone does not complete the future; finish() does.
    dialog->finish();
    ASSERT_TRUE(waitFor(result, 60000));
    ASSERT_EQ(result.result().status, ExportResult::Status::saved) << result.result().error.toStdString();
    // Read back from the saved PDF, so the check covers what a reader of the file would see.
    const QString text = fx::pdfText(result.result().path);
    EXPECT_TRUE(text.contains("Export Date: Apr 1, 2024 at 14:05")) << text.toStdString();
    EXPECT_EQ(times.size(), 1) << "the clock is read once, when the export starts";
    // The default locale and the log belong to the whole process, and this test has no fixture to
    // put them back.
    QLocale::setDefault(QLocale::c());
    DiagnosticsLog::reset();
}

} // namespace
