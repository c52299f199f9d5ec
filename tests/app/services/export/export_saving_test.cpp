/*
 * Runs the text, CSV, HTML and PDF exports through the same checks: what is written matches the
 * document built in memory, and a write that fails leaves no file and gives a reason. The fixture
 * builds a request around a picture in a temporary folder, tests may enlarge it, and run() hands
 * it to one format and waits for the result. Failures are real ones from the system, caused by a
 * missing folder, a full device or a limit on file size. That limit holds for the whole process,
 * so it is kept to a block around the export.
 */
#include "app/services/export_fixture.h"
#include "services/export/csv_export_service.h"
#include "services/export/export_saving.h"
#include "services/export/html_export_service.h"
#include "services/export/pdf_export_service.h"
#include "services/export/txt_export_service.h"
#include "services/platform/emoji_images.h"
#include "services/platform/image_utils.h"
#include "support/event_loop.h"
#include "support/noisy_picture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>

namespace fx = export_fixture;

namespace {

using Export = std::function<QFuture<ExportResult>(const ExportRequest &, const SaveLocationChooser &)>;

struct Format {
    const char *name;
    Export run;
};

// HTML and PDF take further arguments, so each service is wrapped to the same signature and the
// tests can loop over them. A format added here is covered by the failure tests without more work.
const QList<Format> kFormats{
    {"txt", [](const ExportRequest &r,
               const SaveLocationChooser &c) { return TxtExportService::exportConversation(r, c); }},
    {"csv", [](const ExportRequest &r,
               const SaveLocationChooser &c) { return CsvExportService::exportConversation(r, c); }},
    {"html", [](const ExportRequest &r,
                const SaveLocationChooser &c) { return HtmlExportService::exportConversation(r, {}, c); }},
    {"pdf", [](const ExportRequest &r,
               const SaveLocationChooser &c) {
         return PdfExportService::exportConversation(r, {}, c, std::make_shared<EmojiImages>(nullptr));
     }},
};

// Answers at once with the given path and ignores the file type and suggested name, so no dialog
// is needed.
SaveLocationChooser chosen(const QString &path)
{
    return [path](const FileTypeGroup &, const QString &) {
        return QtFuture::makeReadyFuture(SaveLocation{SaveLocation::Kind::chosen, path});
    };
}

class ExportSavingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx::useUsEnglish();
        // The cache outlives a test, so pictures kept from an earlier one are dropped first.
        ImageUtils::clearCache();
        // A fatal failure in SetUp keeps gtest from running the test's body, which could do
        // nothing useful without the folder.
        ASSERT_TRUE(folder.isValid());
        picture = fx::writePicture(folder);
        request = fx::request(picture);
    }

    ExportResult run(const Format &format, const QString &path)
    {
        auto future = format.run(request, chosen(path));
        EXPECT_TRUE(waitFor(future, 60000));
        return future.result();
    }

    QTemporaryDir folder;
    QString picture;
    ExportRequest request;
};

// A file that can't be opened gives empty bytes, which can't equal a document that was checked to
// be long.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A conversation long enough to be written in many blocks, with emoji, pictures and
// attachment texts all through it: each written file holds exactly what the whole
// document built in memory says.
TEST_F(ExportSavingTest, StreamedFilesEqualTheWholeDocument)
{
    // Copied first, because the list is cleared and then refilled from this copy.
    const QList<Message> once = request.messages;
    request.messages.clear();
    for (int round = 0; round < 300; ++round) {
        for (Message message : once) {
            // Keeps the ids of the rounds apart: message 7 becomes 107, 207 and so on up to 29907.
            message.rowid += 100 * round;
            request.messages.append(message);
        }
    }
    const QMap<QString, QByteArray> whole{
        {"txt", TxtExportService::formatMessages(request).toUtf8()},
        {"csv", CsvExportService::buildCsv(request).toUtf8()},
        {"html",
         HtmlExportService::buildHtml(request, HtmlExportService::resolveImageDataUris(request.messages, {}))
             .toUtf8()},
    };
    for (const Format &format : kFormats) {
        // PDF has no whole text in the map to compare with, so it is passed over here.
        if (!whole.contains(format.name))
            continue;
        // Guards the test itself: 1 << 17 is 131072 bytes, and a shorter document might fit into
        // too few blocks to show a fault at their borders.
        ASSERT_GT(whole[format.name].size(), 1 << 17) << format.name;
        const QString path = folder.filePath(QStringLiteral("out.") + QLatin1String(format.name));
        const ExportResult result = run(format, path);
        ASSERT_EQ(result.status, ExportResult::Status::saved) << format.name << result.error.toStdString();
        // A plain comparison inside EXPECT_TRUE, so that a mismatch doesn't print two whole
        // documents.
        EXPECT_TRUE(contentsOf(path) == whole[format.name]) << format.name;
    }
}

// A write that fails is a failure that names the kind of error, never the place: the
// text reaches the diagnostics log, and the file name holds the contact's name.
TEST_F(ExportSavingTest, WriteFailuresNameTheErrorNotThePath)
{
    for (const Format &format : kFormats) {
        // The folder "missing" is not there, so the file can't be created. The name stands in both
        // the folder and the file, so either one in the error text would be noticed.
        const QString path = folder.filePath(QStringLiteral("missing/Ana_Lima/messages_Ana_Lima.") +
                                             QLatin1String(format.name));
        const ExportResult result = run(format, path);
        EXPECT_EQ(result.status, ExportResult::Status::failed) << format.name;
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("could not write the file: ")))
            << format.name << " " << result.error.toStdString();
        EXPECT_FALSE(result.error.contains(QStringLiteral("Ana_Lima")))
            << format.name << " " << result.error.toStdString();
        // The name's absence alone would not rule out that the leading part of the path is shown.
        EXPECT_FALSE(result.error.contains(folder.path()))
            << format.name << " " << result.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path)) << format.name;
    }
}

// Files may grow to a few hundred bytes only while it lives: writes beyond fail as on a
// full disk (EFBIG instead of ENOSPC), without the signal that would end the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Ignored before the limit is lowered, since the signal's default action ends the process.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        // The soft limit alone is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse: the limit goes back first, while the signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(ExportSavingWordsTest, AFullDiskIsNamed)
{
    // A Linux device that accepts being opened but fails each write with ENOSPC.
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    // Goes into QFile's buffer and so meets no error yet; the flush is what reaches the device.
    full.write("buffered until flushed");
    EXPECT_FALSE(full.flush());
    // Takes the reason from the file object, so it has to be asked after the operation that
    // failed.
    EXPECT_EQ(ExportSaving::writeFailure(full), "could not write the file: No space left on device");
}

TEST_F(ExportSavingTest, AWriteCutShortLeavesNoFileAndSaysWhy)
{
    for (const Format &format : kFormats) {
        const QString path = folder.filePath(QStringLiteral("cut.") + QLatin1String(format.name));
        ExportResult result;
        {
            // The inner block ends the limit before the checks, so that it can't disturb anything
            // but the export.
            const FileSizeLimit limit(600);
            result = run(format, path);
        }
        EXPECT_EQ(result.status, ExportResult::Status::failed) << format.name;
        EXPECT_TRUE(result.error.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << format.name << " " << result.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path)) << format.name;
        // Looks for all four endings, so a partial file left under another name would be found as
        // well.
        EXPECT_EQ(QDir(folder.path()).entryList({"*.pdf", "*.txt", "*.csv", "*.html"}, QDir::Files), QStringList())
            << format.name;
    }
}

// A write that reaches the limit is cut short before the next one fails. Wherever the
// limit falls in the document, in a small buffered write or in a large one written
// straight through (a PDF's pictures), nothing is left and the reason is named.
TEST_F(ExportSavingTest, ALimitAnywhereInTheDocumentLeavesNoFileAndSaysWhy)
{
    // Noise compresses badly, so the picture stays large in the PDF. It replaces the fixture's
    // picture at the same path, which the request already names.
    ASSERT_TRUE(noisyPicture(500, 400).save(picture, "PNG"));
    const QList<Message> once = request.messages;
    // Adds three copies to the original messages, which makes four in all.
    for (int round = 1; round < 4; ++round) {
        for (Message message : once) {
            message.rowid += 100 * round;
            request.messages.append(message);
        }
    }
    for (const Format &format : kFormats) {
        // An export without a limit comes first, because its size decides where the cuts fall.
        const QString whole = folder.filePath(QStringLiteral("whole.") + QLatin1String(format.name));
        ASSERT_EQ(run(format, whole).status, ExportResult::Status::saved) << format.name;
        const qint64 size = QFileInfo(whole).size();
        // Stops at seven eighths, since a limit of the full size would let the write succeed. A
        // file of 80000 bytes is cut at 10000, 20000 and so on up to 70000.
        for (int eighth = 1; eighth < 8; ++eighth) {
            const qint64 limit = size * eighth / 8;
            const QString path = folder.filePath(QStringLiteral("cut.") + QLatin1String(format.name));
            ExportResult result;
            {
                const FileSizeLimit cut{rlim_t(limit)};
                result = run(format, path);
            }
            const std::string context = std::string(format.name) + " cut at " + std::to_string(limit);
            EXPECT_EQ(result.status, ExportResult::Status::failed) << context;
            // The whole text is compared, so a cut in any place has to give the same reason and
            // nothing more.
            EXPECT_EQ(result.error, QStringLiteral("could not write the file: ") +
                                        QString::fromLocal8Bit(std::strerror(EFBIG)))
                << context;
            // The next cut uses the same path, so a file left here would also blur the following
            // check.
            EXPECT_FALSE(QFileInfo::exists(path)) << context;
        }
    }
}

} // namespace
