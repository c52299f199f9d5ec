#include "channel_fixture.h"
#include "test_documents.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTransform>

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodResult;

namespace {

const char *const kVision = ChannelRegistry::kVision;
const QString kSentence = QStringLiteral("Seven quick foxes jumped");
const QString kSecondLine = QStringLiteral("over the harbour wall");

std::int64_t integer(const EncodableValue &map, const char *key)
{
    const auto *value = map.find(key);
    return value ? value->toInt().value_or(-1) : -1;
}

// Every observation has text, a confidence in 0...1 and a box inside the unit square.
void expectWellFormedObservations(const EncodableValue &result)
{
    const auto *observations = result.find("observations");
    ASSERT_TRUE(observations && observations->toList());
    ASSERT_FALSE(observations->toList()->empty());
    for (const auto &observation : *observations->toList()) {
        ASSERT_TRUE(observation.find("text") && observation.find("text")->toText());
        const double confidence = *observation.find("confidence")->toDouble();
        EXPECT_GE(confidence, 0.0);
        EXPECT_LE(confidence, 1.0);
        const double left = *observation.find("left")->toDouble();
        const double top = *observation.find("top")->toDouble();
        const double width = *observation.find("width")->toDouble();
        const double height = *observation.find("height")->toDouble();
        EXPECT_GE(left, 0.0);
        EXPECT_GE(top, 0.0);
        EXPECT_GT(width, 0.0);
        EXPECT_GT(height, 0.0);
        EXPECT_LE(left + width, 1.0 + 1e-9);
        EXPECT_LE(top + height, 1.0 + 1e-9);
    }
}

class VisionChannelTest : public ChannelFixture {
protected:
    QString path(const QString &name) const { return files.filePath(name); }

    QString savePicture(const QImage &image, const QString &name)
    {
        EXPECT_TRUE(image.save(path(name)));
        return path(name);
    }

    MethodResult recognize(const QString &file, EncodableMap extra = {})
    {
        extra.insert_or_assign("path", file);
        return call(kVision, QStringLiteral("recognize"), extra);
    }

    QTemporaryDir files;
};

TEST_F(VisionChannelTest, RecognisesTheSentenceOfPicturesInEveryForm)
{
    const QSize size(1400, 400);
    const QImage onWhite = textImage({kSentence, kSecondLine}, size);
    const QImage onClear = textImage({kSentence, kSecondLine}, size, 64, Qt::transparent);
    const QImage photo = textImage({kSentence, kSecondLine}, QSize(4000, 3000), 110);
    struct Case {
        const char *name;
        QString file;
        EncodableMap arguments;
        QSize expectedSize;
    } cases[] = {
        {"png, accurate", savePicture(onWhite, QStringLiteral("plain.png")),
         {{"level", "accurate"}, {"languageCorrection", false}}, size},
        {"transparent png", savePicture(onClear, QStringLiteral("clear.png")), {}, size},
        {"photo-sized jpeg, fast", savePicture(photo, QStringLiteral("photo.jpg")),
         {{"level", "fast"}}, photo.size()},
        {"language correction", savePicture(onWhite, QStringLiteral("corrected.png")),
         {{"languageCorrection", true}}, size},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MethodResult result = recognize(c.file, c.arguments);
        ASSERT_TRUE(result.successValue());
        const EncodableValue &map = result.value;
        EXPECT_EQ(integer(map, "width"), c.expectedSize.width());
        EXPECT_EQ(integer(map, "height"), c.expectedSize.height());
        EXPECT_GE(map.find("milliseconds")->toDouble().value_or(-1), 0.0);
        expectWellFormedObservations(map);
        const QString text = recognisedText(map);
        EXPECT_EQ(missingWords(text, kSentence + QLatin1Char(' ') + kSecondLine), QStringList())
            << qPrintable(text);
    }
}

TEST_F(VisionChannelTest, ObservationsAreLinesInReadingOrderWithTopLeftBoxes)
{
    const QImage image = textImage({kSentence, QString(), QString(), kSecondLine}, QSize(1400, 700));
    const MethodResult result = recognize(savePicture(image, QStringLiteral("lines.png")));
    ASSERT_TRUE(result.successValue());
    const auto &observations = *result.value.find("observations")->toList();
    ASSERT_EQ(observations.size(), 2u);
    EXPECT_TRUE(missingWords(recognisedText(EncodableMap{{"observations", EncodableList{observations[0]}}}),
                             kSentence)
                    .isEmpty());
    // The first line sits in the upper part of the picture, the second in the lower.
    EXPECT_LT(*observations[0].find("top")->toDouble(), 0.3);
    EXPECT_GT(*observations[1].find("top")->toDouble(), 0.5);
}

TEST_F(VisionChannelTest, APictureWithoutTextHasNoObservations)
{
    QImage blank(800, 600, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const MethodResult result = recognize(savePicture(blank, QStringLiteral("blank.png")));
    ASSERT_TRUE(result.successValue());
    EXPECT_EQ(*result.value.find("observations"), EncodableValue(EncodableList{}));
}

TEST_F(VisionChannelTest, StoredOrientationIsAppliedButTheStoredSizeIsReported)
{
    const QImage upright = textImage({kSentence, kSecondLine}, QSize(1400, 400));
    // Orientation 6: the picture is stored turned a quarter to the left and
    // shown turned back to the right.
    const QImage stored = upright.transformed(QTransform().rotate(-90));
    ASSERT_TRUE(writeJpegWithOrientation(stored, path(QStringLiteral("turned.jpg")), 6));

    const MethodResult result = recognize(path(QStringLiteral("turned.jpg")));
    ASSERT_TRUE(result.successValue());
    EXPECT_EQ(integer(result.value, "width"), 400);
    EXPECT_EQ(integer(result.value, "height"), 1400);
    const QString text = recognisedText(result.value);
    EXPECT_EQ(missingWords(text, kSentence), QStringList()) << qPrintable(text);
}

TEST_F(VisionChannelTest, ReadsHeicThroughLibheif)
{
    const QString encoder = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
    if (encoder.isEmpty())
        GTEST_SKIP() << "heif-enc is not installed";
    const QString png = savePicture(textImage({kSentence}, QSize(1400, 300)).convertToFormat(QImage::Format_RGB32),
                                    QStringLiteral("source.png"));
    const QString heic = path(QStringLiteral("photo.heic"));
    ASSERT_EQ(QProcess::execute(encoder, {QStringLiteral("-q"), QStringLiteral("90"),
                                          QStringLiteral("-o"), heic, png}),
              0);

    const MethodResult result = recognize(heic);
    ASSERT_TRUE(result.successValue());
    EXPECT_EQ(integer(result.value, "width"), 1400);
    EXPECT_EQ(integer(result.value, "height"), 300);
    EXPECT_EQ(missingWords(recognisedText(result.value), kSentence), QStringList());
}

TEST_F(VisionChannelTest, FilesThatAreNoPictureOrNoPdfAnswerNull)
{
    QFile junk(path(QStringLiteral("junk.jpg")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a picture");
    junk.close();
    const QString missing = path(QStringLiteral("missing.png"));
    for (const QString &method :
         {QStringLiteral("recognize"), QStringLiteral("pdfText"), QStringLiteral("recognizePdfPages")}) {
        for (const QString &file : {junk.fileName(), missing}) {
            SCOPED_TRACE(qPrintable(method + QLatin1Char(' ') + file));
            const MethodResult result = call(kVision, method, EncodableMap{{"path", file}});
            EXPECT_TRUE(result.isSuccess());
            EXPECT_TRUE(result.value.isNull());
        }
    }
}

TEST_F(VisionChannelTest, CallsWithoutATextPathOrOfUnknownMethodsAreNotImplemented)
{
    struct Case {
        const char *method;
        EncodableValue arguments;
    } cases[] = {
        {"recognize", EncodableMap{}},
        {"recognize", EncodableValue()},
        {"pdfText", EncodableMap{{"path", 42}}},
        {"recognizePdfPages", EncodableList{"a.pdf"}},
        {"recognizePdfPages", EncodableMap{{"dpi", 200}}},
        {"classify", EncodableMap{{"path", "/tmp/a.png"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(call(kVision, QString::fromLatin1(c.method), c.arguments).kind,
                  MethodResult::Kind::NotImplemented);
    }
}

TEST_F(VisionChannelTest, SeveralCallsRunSideBySide)
{
    const QString first = savePicture(textImage({kSentence}, QSize(1400, 300)), QStringLiteral("a.png"));
    const QString second = savePicture(textImage({kSecondLine}, QSize(1400, 300)), QStringLiteral("b.png"));
    std::vector<QFuture<MethodResult>> calls;
    for (int i = 0; i < 4; ++i) {
        calls.push_back(send(kVision, QStringLiteral("recognize"),
                             EncodableMap{{"path", i % 2 ? second : first}}));
    }
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(waitFor(calls[i], 120000));
        const MethodResult result = calls[i].result();
        ASSERT_TRUE(result.successValue());
        EXPECT_EQ(missingWords(recognisedText(result.value), i % 2 ? kSecondLine : kSentence),
                  QStringList());
    }
}

class PdfVisionTest : public VisionChannelTest {
protected:
    void SetUp() override
    {
        VisionChannelTest::SetUp();
        ASSERT_TRUE(writePdf(threePages, {QStringLiteral("Alpha page about harbour ships"),
                                          QStringLiteral("image:Seven quick foxes"),
                                          QStringLiteral("Gamma page about mountain goats")}));
    }

    const QString threePages = path(QStringLiteral("three.pdf"));
};

TEST_F(PdfVisionTest, PdfTextGivesOneTextPerPageAndNothingForAPictureOnlyPage)
{
    const MethodResult result = call(kVision, QStringLiteral("pdfText"), EncodableMap{{"path", threePages}});
    ASSERT_TRUE(result.successValue());
    EXPECT_EQ(result.value.find("locked")->toBool(), false);
    const auto &pages = *result.value.find("pages")->toList();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(pages[0].toText()->contains(QLatin1String("Alpha page about harbour ships")));
    EXPECT_EQ(pages[1].toText()->trimmed(), QString());
    EXPECT_TRUE(pages[2].toText()->contains(QLatin1String("Gamma page about mountain goats")));
}

TEST_F(PdfVisionTest, ALockedPdfGivesLockedAndNoPages)
{
    const QString locked = path(QStringLiteral("locked.pdf"));
    ASSERT_TRUE(lockPdf(threePages, locked));
    const MethodResult result = call(kVision, QStringLiteral("pdfText"), EncodableMap{{"path", locked}});
    ASSERT_TRUE(result.successValue());
    EXPECT_EQ(result.value, (EncodableValue(EncodableMap{{"locked", true}, {"pages", EncodableList{}}})));
}

// The preview's picture of a PDF: its first page within the asked size, nothing for a
// locked one or a file that is no PDF.
TEST_F(PdfVisionTest, ThumbnailIsTheFirstPageWithinTheSize)
{
    const MethodResult result = call(kVision, QStringLiteral("pdfThumbnail"),
                                     EncodableMap{{"path", threePages}, {"maxSide", 300}});
    ASSERT_TRUE(result.successValue());
    const auto *png = result.value.find("png");
    ASSERT_TRUE(png && png->getIf<QByteArray>());
    const QImage page = QImage::fromData(*png->getIf<QByteArray>(), "PNG");
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.height(), 300, 1) << "a letter page is taller than wide";
    EXPECT_NEAR(page.width(), 300 * 8.5 / 11, 1);

    const QString locked = path(QStringLiteral("locked.pdf"));
    ASSERT_TRUE(lockPdf(threePages, locked));
    const QString text = path(QStringLiteral("notes.pdf"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("plain text, not a PDF");
    notes.close();
    for (const QString &file : {locked, text}) {
        const MethodResult none = call(kVision, QStringLiteral("pdfThumbnail"), EncodableMap{{"path", file}});
        EXPECT_TRUE(none.isSuccess()) << file.toStdString();
        EXPECT_TRUE(none.value.isNull()) << file.toStdString();
    }
}

TEST_F(PdfVisionTest, OutOfRangePagesAreDroppedAndRepeatsKept)
{
    const MethodResult result = call(kVision, QStringLiteral("recognizePdfPages"),
                                     EncodableMap{{"path", threePages}, {"pages", EncodableList{5, 0, 5}}});
    ASSERT_TRUE(result.successValue());
    const auto &pages = *result.value.find("pages")->toList();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(integer(pages[0], "page"), 0);
    // Letter size at the default 200 dpi.
    EXPECT_EQ(integer(pages[0], "width"), 1700);
    EXPECT_EQ(integer(pages[0], "height"), 2200);
    expectWellFormedObservations(pages[0]);
    EXPECT_EQ(missingWords(recognisedText(pages[0]), QStringLiteral("Alpha page about harbour ships")),
              QStringList());

    const MethodResult repeated = call(kVision, QStringLiteral("recognizePdfPages"),
                                       EncodableMap{{"path", threePages}, {"pages", EncodableList{2, 2.0, -1}}, {"dpi", 100}});
    ASSERT_TRUE(repeated.successValue());
    const auto &twice = *repeated.value.find("pages")->toList();
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(integer(twice[0], "page"), 2);
    EXPECT_EQ(integer(twice[1], "page"), 2);
    EXPECT_EQ(integer(twice[1], "width"), 850);
}

TEST_F(PdfVisionTest, WithoutPagesEveryPageIsRecognisedTheImageOnlyOneToo)
{
    const MethodResult result = call(kVision, QStringLiteral("recognizePdfPages"),
                                     EncodableMap{{"path", threePages}, {"pages", "all"}});
    ASSERT_TRUE(result.successValue());
    const auto &pages = *result.value.find("pages")->toList();
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(integer(pages[i], "page"), i);
    EXPECT_EQ(missingWords(recognisedText(pages[1]), QStringLiteral("Seven quick foxes")), QStringList());
}

TEST_F(PdfVisionTest, PagesThatCannotBeRenderedGiveZeroElements)
{
    const MethodResult result = call(kVision, QStringLiteral("recognizePdfPages"),
                                     EncodableMap{{"path", threePages}, {"dpi", 0}, {"pages", EncodableList{1}}});
    ASSERT_TRUE(result.successValue());
    const EncodableValue zero = EncodableMap{{"page", 1},
                                             {"width", 0},
                                             {"height", 0},
                                             {"milliseconds", 0.0},
                                             {"observations", EncodableList{}}};
    EXPECT_EQ(result.value, EncodableValue(EncodableMap{{"pages", EncodableList{zero}}}));
}

TEST_F(PdfVisionTest, ClosingTheHostDoesNotWaitForTheRemainingPages)
{
    const QString many = path(QStringLiteral("many.pdf"));
    ASSERT_TRUE(writePdf(many, QStringList(12, QStringLiteral("A page with a few words on it"))));
    const auto pending = send(kVision, QStringLiteral("recognizePdfPages"), EncodableMap{{"path", many}});
    QCoreApplication::processEvents(); // the call reaches the channel
    restartHost();
    ASSERT_TRUE(waitFor(pending));
    EXPECT_FALSE(pending.result().successValue());
}

} // namespace
