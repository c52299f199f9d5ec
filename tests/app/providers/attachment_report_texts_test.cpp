#include "providers/attachment_report_texts.h"
#include "support/qt_print.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

const QDateTime kMarch5(QDate(2024, 3, 5), QTime(15, 7));
const QDateTime kMarch9(QDate(2024, 3, 9), QTime(10, 0));
const QDateTime kMarch12(QDate(2024, 3, 12), QTime(8, 30));

class AttachmentReportTextsTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    static QString nameOf(const QString &key) { return key == "ann@example.com" ? "Ann" : key; }

    static FailedCopy copy(const QString &path, const QString &conversation, std::optional<QDateTime> date)
    {
        return {path, MessagePlace{conversation, conversation, date, 7}};
    }
    static QStringList labels(const QList<ReportFigure> &figures)
    {
        QStringList lines;
        for (const ReportFigure &figure : figures)
            lines.append(figure.label + (figure.value.isEmpty() ? QString() : " = " + figure.value));
        return lines;
    }
};

TEST_F(AttachmentReportTextsTest, FiguresListKindsOnlyWhenSomeWereRead)
{
    AttachmentSummary summary;
    summary.indexed = 1200;
    summary.withText = 200;
    summary.unreadable = 2;
    summary.passwordProtected = 1;
    summary.missing = 3;
    summary.unsupported = 40;
    const QStringList withoutKinds{"Read = 1,200",
                                   "With text found = 200",
                                   "No text in them = 1,000",
                                   "Not read = 6",
                                   "Couldn't be opened = 2",
                                   "Password-protected = 1",
                                   "Not on this computer = 3",
                                   "Not searchable (videos, voice messages, other formats) = 40"};
    EXPECT_EQ(labels(AttachmentReportTexts::figures(summary)), withoutKinds);

    summary.byKind = {{AttachmentKind::pdf, 3}, {AttachmentKind::photo, 12}, {AttachmentKind::word, 0}};
    const QList<ReportFigure> figures = AttachmentReportTexts::figures(summary);
    EXPECT_EQ(figures.at(3).label, "Photos 12 \u00b7 PDFs 3");
    EXPECT_TRUE(figures.at(3).indented);
    EXPECT_TRUE(figures.at(4).bold && figures.at(4).gapBefore) << "Not read starts a new part";
}

TEST_F(AttachmentReportTextsTest, ProgressAndLastReadLines)
{
    AttachmentIndexStatus status;
    status.done = 0;
    status.toRead = 10000;
    status.remaining = 1;
    struct Case {
        AttachmentIndexLine line;
        QString text;
    } cases[] = {
        {AttachmentIndexLine::firstRead,
         "Reading attachments: 0 of 10,000 \u2014 search inside attachments starts when this finishes"},
        {AttachmentIndexLine::reading, "Reading 1 attachments"},
        {AttachmentIndexLine::failures, ""},
        {AttachmentIndexLine::hidden, ""},
    };
    for (const Case &c : cases) {
        status.line = c.line;
        EXPECT_EQ(AttachmentReportTexts::progressLine(status), c.text);
    }
    EXPECT_EQ(AttachmentReportTexts::lastRead(kMarch5), "Last read: Mar 5, 2024 3:07\u202fPM");
    EXPECT_EQ(AttachmentReportTexts::lastRead(std::nullopt), "Not read yet");
}

TEST_F(AttachmentReportTextsTest, GroupHeadingsCountFilesAndCopies)
{
    EXPECT_EQ(AttachmentReportTexts::groupHeading(IndexState::unreadable, 2, 4),
              "Couldn't be opened (2 files, sent 4 times)");
    EXPECT_EQ(AttachmentReportTexts::groupHeading(IndexState::unreadable, 1, 1), "Couldn't be opened (1)");
    EXPECT_EQ(AttachmentReportTexts::groupHeading(IndexState::passwordProtected, 1, 3),
              "Password-protected (1 file, sent 3 times)");
    EXPECT_EQ(AttachmentReportTexts::groupHeading(IndexState::missing, 1200, 1200),
              "Not on this computer (1,200)");
}

TEST_F(AttachmentReportTextsTest, SentLinesNameEachConversationWithItsDates)
{
    const QString pdf = "/Users/ann/Library/Messages/Attachments/a/locked.pdf";
    struct Case {
        const char *what;
        QList<FailedCopy> copies; // newest first, as the index holder gives them
        QStringList lines;
    } cases[] = {
        {"sent once", {copy(pdf, "ann@example.com", kMarch5)}, {"Ann \u00b7 Mar 5, 2024 3:07\u202fPM"}},
        {"sent twice in one conversation",
         {copy(pdf, "ann@example.com", kMarch9), copy(pdf, "ann@example.com", kMarch5)},
         {"Ann \u00b7 sent twice: Mar 5, 2024 3:07\u202fPM and Mar 9, 2024 10:00\u202fAM"}},
        {"three times, one without a date",
         {copy(pdf, "ann@example.com", kMarch12), copy(pdf, "ann@example.com", std::nullopt),
          copy(pdf, "ann@example.com", kMarch5)},
         {"Ann \u00b7 sent 3 times: Mar 5, 2024 3:07\u202fPM and Mar 12, 2024 8:30\u202fAM"}},
        {"twice without dates",
         {copy(pdf, "ann@example.com", std::nullopt), copy(pdf, "ann@example.com", std::nullopt)},
         {"Ann \u00b7 sent twice"}},
        {"once without a date", {copy(pdf, "ann@example.com", std::nullopt)}, {"Ann"}},
        {"two conversations in the order first sent",
         {copy(pdf, "+15550001111", kMarch12), copy(pdf, "ann@example.com", kMarch9),
          copy(pdf, "+15550001111", kMarch5)},
         {"+15550001111 \u00b7 sent twice: Mar 5, 2024 3:07\u202fPM and Mar 12, 2024 8:30\u202fAM",
          "Ann \u00b7 Mar 9, 2024 10:00\u202fAM"}},
        {"copies the library could not place", {{pdf, std::nullopt}, {pdf, std::nullopt}}, {}},
    };
    for (const Case &c : cases) {
        const FailedAttachmentDetail file{IndexState::passwordProtected, c.copies};
        EXPECT_EQ(AttachmentReportTexts::sentLines(file, nameOf), c.lines) << c.what;
    }
}

TEST_F(AttachmentReportTextsTest, FailuresAreGroupedWithHeadingsOnTheFirstFile)
{
    const QList<FailedAttachmentDetail> files{
        {IndexState::missing, {copy("/root.heic", "ann@example.com", kMarch5)}},
        {IndexState::unreadable,
         {copy("/a/b/broken.docx", "ann@example.com", kMarch12),
          copy("/a/b/broken.docx", "ann@example.com", kMarch9),
          copy("/a/b/broken.docx", "ann@example.com", kMarch5)}},
        {IndexState::unreadable, {{"noslash.xlsx", std::nullopt}}},
    };
    const QList<ReportFailure> rows = AttachmentReportTexts::failures(files, nameOf);
    ASSERT_EQ(rows.size(), 3);

    EXPECT_EQ(rows.at(0).heading, "Couldn't be opened (2 files, sent 4 times)");
    EXPECT_EQ(rows.at(0).explanation, "The file is damaged, or was not fully downloaded.");
    EXPECT_EQ(rows.at(0).name, "broken.docx");
    EXPECT_EQ(rows.at(0).folder, "/a/b");
    EXPECT_TRUE(rows.at(0).canReveal);
    ASSERT_TRUE(rows.at(0).place);
    EXPECT_EQ(rows.at(0).place->date, kMarch12) << "the newest copy stands for the file";

    EXPECT_EQ(rows.at(1).heading, "") << "one heading per group";
    EXPECT_EQ(rows.at(1).name, "noslash.xlsx");
    EXPECT_EQ(rows.at(1).folder, "");
    EXPECT_FALSE(rows.at(1).place) << "a row without a place opens nothing";
    EXPECT_TRUE(rows.at(1).sentLines.isEmpty());

    EXPECT_EQ(rows.at(2).heading, "Not on this computer (1)");
    EXPECT_EQ(rows.at(2).name, "root.heic");
    EXPECT_EQ(rows.at(2).folder, "") << "a file at the root has no folder line";
    EXPECT_FALSE(rows.at(2).canReveal) << "a file that is not here cannot be shown";
}

} // namespace
