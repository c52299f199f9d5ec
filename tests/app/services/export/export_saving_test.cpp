#include "app/services/export_fixture.h"
#include "services/export/csv_export_service.h"
#include "services/export/html_export_service.h"
#include "services/export/pdf_export_service.h"
#include "services/export/txt_export_service.h"
#include "services/platform/emoji_images.h"
#include "services/platform/image_utils.h"
#include "support/event_loop.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace fx = export_fixture;

namespace {

using Export = std::function<QFuture<ExportResult>(const ExportRequest &, const SaveLocationChooser &)>;

struct Format {
    const char *name;
    Export run;
};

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
        ImageUtils::clearCache();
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
    const QList<Message> once = request.messages;
    request.messages.clear();
    for (int round = 0; round < 300; ++round) {
        for (Message message : once) {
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
        if (!whole.contains(format.name))
            continue;
        ASSERT_GT(whole[format.name].size(), 1 << 17) << format.name;
        const QString path = folder.filePath(QStringLiteral("out.") + QLatin1String(format.name));
        const ExportResult result = run(format, path);
        ASSERT_EQ(result.status, ExportResult::Status::saved) << format.name << result.error.toStdString();
        EXPECT_TRUE(contentsOf(path) == whole[format.name]) << format.name;
    }
}

// A write that fails is a failure that names the kind of error, never the place: the
// text reaches the diagnostics log, and the file name holds the contact's name.
TEST_F(ExportSavingTest, WriteFailuresNameTheErrorNotThePath)
{
    for (const Format &format : kFormats) {
        const QString path = folder.filePath(QStringLiteral("missing/Ana_Lima/messages_Ana_Lima.") +
                                             QLatin1String(format.name));
        const ExportResult result = run(format, path);
        EXPECT_EQ(result.status, ExportResult::Status::failed) << format.name;
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("could not write the file: ")))
            << format.name << " " << result.error.toStdString();
        EXPECT_FALSE(result.error.contains(QStringLiteral("Ana_Lima")))
            << format.name << " " << result.error.toStdString();
        EXPECT_FALSE(result.error.contains(folder.path()))
            << format.name << " " << result.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path)) << format.name;
    }
}

} // namespace
