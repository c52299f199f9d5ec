/*
 * Checks the wording the sidebar shows: marked matches, dates, counts, snippets and the lines for
 * an empty list. The date calls take the current day or time as an argument, so fixed dates give
 * fixed answers, and their tests run in a fixture that sets the default locale. Snippets and
 * highlighting meet in the large-message test, where a message goes through SearchMatchesModel,
 * comes out cut to a snippet and is then marked as rich text.
 */
#include "providers/sidebar_texts.h"

#include "models/locale_dates.h"
#include "providers/search_matches_model.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The default locale is one setting for the whole process. Each date test sets US English first,
// since "Tue" or "Jun 11, 2025" would otherwise depend on the machine, and leaves the C locale
// behind whatever was in force before.
class SidebarTextsTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Joins the runs into one string, so a single comparison checks the text, its order and the
// borders of the marks. Two marked runs side by side stay apart: "net" and "plan" give
// "[net][plan]".
QString shown(const QList<TextRun> &runs)
{
    QString text;
    for (const TextRun &run : runs)
        text += run.highlighted ? QLatin1Char('[') + run.text + QLatin1Char(']') : run.text;
    return text;
}

} // namespace

TEST(SidebarHighlightTest, MarksTheEarliestNeedleEachTime)
{
    struct Case {
        const char *name;
        QString text;
        QString query;
        QString expected; // highlighted stretches in brackets
    };
    // The nearest needle is marked and the search goes on behind it; at the same place the one
    // typed first wins. In "planet netplan", "plan" takes positions 0 to 3, so the "net" starting
    // at 3 is passed over, and the next marks are "net" at 7 and "plan" at 10.
    const Case cases[] = {
        {"no query", "Alpha plan", "", "Alpha plan"},
        {"only quotation marks", "Alpha plan", "\"\"", "Alpha plan"},
        {"any case", "Alpha plan", "ALPHA", "[Alpha] plan"},
        {"every occurrence", "plan a plan", "plan", "[plan] a [plan]"},
        {"two words", "the alpha plan", "plan alpha", "the [alpha] [plan]"},
        {"first needle wins at one place", "alphabet", "al alpha", "[al]phabet"},
        {"longer needle first", "alphabet", "alpha al", "[alpha]bet"},
        {"quoted phrase", "the alpha plan", "\u201Calpha plan\u201D", "the [alpha plan]"},
        {"nothing found", "budget", "plan", "budget"},
        {"a needle inside an earlier match is sought after it", "planet netplan", "plan net", "[plan]et [net][plan]"},
        // The full lower case of İ is two code units; positions must stay the text's.
        {"lower case longer than the text", "\u0130stanbul plan", "plan", "\u0130stanbul [plan]"},
        {"empty text", "", "plan", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(SidebarTexts::highlightRuns(c.text, c.query)), c.expected) << c.name;
    // The third argument caps the marks. The third "plan" is past the cap of 2 and must still come
    // out, as plain text.
    EXPECT_EQ(shown(SidebarTexts::highlightRuns("plan, plan, plan", "plan", 2)), "[plan], [plan], plan");
}

TEST(SidebarHighlightTest, RichTextEscapesTheMessage)
{
    // The message's own markup is escaped while the added span is not, so the search has to run on
    // the raw text and the escaping on each run.
    EXPECT_EQ(SidebarTexts::highlightedHtml("<b>plan</b> & co", "plan", "#ffeb3b", "#1c1c1e"),
              "&lt;b&gt;<span style=\"background-color:#ffeb3b; color:#1c1c1e; font-weight:600\">plan</span>"
              "&lt;/b&gt; &amp; co");
}

TEST_F(SidebarTextsTest, ConversationDatesByWholeCalendarDays)
{
    // A Wednesday. Age is counted in calendar days: 0 gives the time, 1 to 6 the weekday, 7 to 364
    // month and day, 365 and more the year too. So 19 June 2024, 364 days back, still shows no
    // year.
    const QDate today(2025, 6, 18);
    struct Case {
        QDateTime when;
        const char *skeleton;
    };
    const Case cases[] = {
        {QDateTime(today, QTime(0, 1)), "jm"},
        {QDateTime(today.addDays(-1), QTime(23, 50)), "E"}, // yesterday evening
        {QDateTime(today.addDays(-6), QTime(8, 0)), "E"},
        {QDateTime(today.addDays(-7), QTime(8, 0)), "MMMd"},
        {QDateTime(today.addDays(-364), QTime(8, 0)), "MMMd"},
        {QDateTime(today.addDays(-365), QTime(8, 0)), "yMMMd"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SidebarTexts::listDate(c.when, today), LocaleDates::formatSkeleton(c.when, c.skeleton))
            << c.when.toString(Qt::ISODate).toStdString();
    // The table compares with LocaleDates itself; this literal also pins the text a reader sees.
    EXPECT_EQ(SidebarTexts::listDate(QDateTime(today.addDays(-1), QTime(23, 50)), today), "Tue");
}

TEST_F(SidebarTextsTest, ResultDatesByTimeElapsed)
{
    const QDateTime now(QDate(2025, 6, 18), QTime(9, 0));
    const auto jm = [](const QDateTime &when) { return LocaleDates::formatSkeleton(when, "jm"); };
    const auto dayAndTime = [&jm](const QDateTime &when) {
        return LocaleDates::formatSkeleton(when, "E") + " " + jm(when);
    };
    // Yesterday 9:01 is less than a full day ago: still just the time.
    const QDateTime underADay = now.addSecs(-(24 * 3600 - 60));
    // The conversation list would show a weekday for this same moment, because there the calendar
    // day decides.
    EXPECT_EQ(SidebarTexts::resultDate(underADay, now), jm(underADay));
    const QDateTime aDay = now.addDays(-1);
    // From exactly one day on, the weekday comes before the time.
    EXPECT_EQ(SidebarTexts::resultDate(aDay, now), dayAndTime(aDay));
    // Only the weekday and its space are pinned here; the form of the time is left to the "jm"
    // pattern compared above.
    EXPECT_EQ(SidebarTexts::resultDate(aDay, now).left(4), "Tue ");
    // 11 June at 9:01, 6 days, 23 hours and 59 minutes ago: the last minute that still gets
    // weekday and time.
    const QDateTime underAWeek = now.addSecs(-(7 * 24 * 3600 - 60));
    EXPECT_EQ(SidebarTexts::resultDate(underAWeek, now), dayAndTime(underAWeek));
    EXPECT_EQ(SidebarTexts::resultDate(now.addDays(-7), now), "Jun 11, 2025");
}

TEST(SidebarTextsCountTest, CountLineAndSnippetLabels)
{
    // A single match gets no count line, even when it is in an attachment.
    EXPECT_EQ(SidebarTexts::countLine(1, 0), "");
    EXPECT_EQ(SidebarTexts::countLine(1, 1), "");
    EXPECT_EQ(SidebarTexts::countLine(2, 0), "2 matches");
    EXPECT_EQ(SidebarTexts::countLine(3, 1), "3 matches (1 in attachments)");

    // A missing source is labelled like the three kinds that involve OCR, so the label is never
    // empty.
    const std::pair<std::optional<AttachmentTextSource>, QString> labels[] = {
        {AttachmentTextSource::pdfTextLayer, "In PDF:"},
        {AttachmentTextSource::docx, "In Word:"},
        {AttachmentTextSource::xlsx, "In Excel:"},
        {AttachmentTextSource::imageOcr, "OCR:"},
        {AttachmentTextSource::pdfOcr, "OCR:"},
        {AttachmentTextSource::pdfMixed, "OCR:"},
        {std::nullopt, "OCR:"},
    };
    for (const auto &[source, label] : labels)
        EXPECT_EQ(SidebarTexts::snippetLabel(source), label) << label.toStdString();
}

TEST(SidebarTextsSnippetTest, SnippetDropsPlaceholdersAndFallsBackToTheAttachment)
{
    SearchResult hit;
    // U+FFFC stands in a message's text where an attachment sits. Once it is dropped, the spaces
    // around it must go too.
    hit.text = QStringLiteral(" \uFFFC see the plan \uFFFC");
    EXPECT_EQ(SidebarTexts::snippet(hit, "plan"), "see the plan");
    hit.text = QStringLiteral("\uFFFC");
    hit.attachmentInfo = QStringLiteral("plan.pdf");
    EXPECT_EQ(SidebarTexts::snippet(hit, "plan"), "[plan.pdf]");
    // Two ways of having no attachment name: a null string held here, no value at all below. Both
    // must give an empty snippet, not "[]".
    hit.attachmentInfo = QString();
    EXPECT_EQ(SidebarTexts::snippet(hit, "plan"), "");
    hit.text.reset();
    hit.attachmentInfo.reset();
    EXPECT_EQ(SidebarTexts::snippet(hit, "plan"), "");
}

// A long message's snippet is the stretch around its first match, cut between words
// (else between grapheme clusters) with an ellipsis where cut.
TEST(SidebarTextsSnippetTest, LongMessagesAreCutAroundTheFirstMatch)
{
    const auto lorem = [](int times) { return QStringLiteral("lorem ipsum dolor ").repeated(times); };
    const QString words = lorem(40);                                    // 720 code units
    const QString face = QStringLiteral("\U0001F600");                  // a surrogate pair
    const QString cjk = QStringLiteral("\u4F60\u597D").repeated(200); // no spaces to cut at
    const QString cut = QStringLiteral("\u2026");
    struct Case {
        const char *name;
        QString text;
        QString query;
        QString expected;
    };
    // Leaving out the ellipses, the cuts follow from a window of 300 code units that starts 60
    // before the match. In the middle case "dolor " and three lorems are 6 + 54 = 60. In the last
    // case 60 + 4 + 236 = 300 exactly, as there is no space to move a cut to. An end that reaches
    // the text's own end gets no ellipsis.
    const Case cases[] = {
        {"short text whole", "the plan", "plan", "the plan"},
        {"match at the start", "plan " + words, "plan", "plan " + lorem(16) + "lorem" + cut},
        {"match in the middle", words + "plan " + words, "PLAN",
         cut + "dolor " + lorem(3) + "plan " + lorem(13).trimmed() + cut},
        {"match at the end", words + "the plan", "plan", cut + lorem(3) + "the plan"},
        {"first of several needles", words + "budget and plan " + words, "plan budget",
         cut + "dolor " + lorem(3) + "budget and plan " + lorem(12) + "lorem" + cut},
        {"no match: the opening", words, "zebra", lorem(16) + "lorem ipsum" + cut},
        {"emoji at both cuts", face.repeated(100) + "plan" + face.repeated(200), "plan",
         cut + face.repeated(30) + "plan" + face.repeated(118) + cut},
        {"no spaces: between clusters", cjk + "plan" + cjk, "plan", cut + cjk.first(60) + "plan" + cjk.first(236) + cut},
    };
    for (const Case &c : cases) {
        SearchResult hit;
        hit.text = c.text;
        const QString snippet = SidebarTexts::snippet(hit, c.query);
        EXPECT_EQ(snippet, c.expected) << c.name;
        // The 2 allows for one ellipsis at each end, one code unit apiece.
        EXPECT_LE(snippet.size(), SidebarTexts::kSnippetLength + 2) << c.name;
        EXPECT_TRUE(snippet.isValidUtf16()) << c.name << ": half a surrogate pair";
    }
}

// A generated 1 MB message full of matches: the result tile gets a short snippet with
// a bounded number of marks, not the whole message laid out as rich text.
TEST(SidebarTextsSnippetTest, AMegabyteMessageMakesAShortSnippetWithFewMarks)
{
    SearchResult hit;
    hit.rowid = 7;
    hit.conversationId = QStringLiteral("ann@example.com");
    // 8 code units times 131072 make 1048576.
    hit.text = QStringLiteral("a plan, ").repeated(128 * 1024);
    ConversationMatches matches;
    matches.key = hit.conversationId;
    matches.hits = {hit};
    SearchMatchesModel model;
    model.setMatches({matches}, QStringLiteral("plan"));

    const QString snippet = model.index(0).data(SearchMatchesModel::SnippetRole).toString();
    EXPECT_LE(snippet.size(), SidebarTexts::kSnippetLength + 2);
    // The first match is only 2 code units in, so nothing is cut at the front and no ellipsis
    // opens the snippet.
    EXPECT_TRUE(snippet.startsWith(QStringLiteral("a plan, a plan"))) << snippet.left(40).toStdString();
    EXPECT_TRUE(snippet.endsWith(QChar(0x2026)));
    const QString html = SidebarTexts::highlightedHtml(snippet, "plan", "#ffeb3b", "#1c1c1e");
    EXPECT_EQ(html.count(QStringLiteral("<span")), snippet.count(QStringLiteral("plan")));

    // The whole message, as its bubble marks it: the first matches only, no text lost.
    const QList<TextRun> runs = SidebarTexts::highlightRuns(*hit.text, "plan a");
    // Both needles occur in each repetition, which offers 262144 places to mark; the count must
    // stop exactly at the limit.
    const auto marks = std::count_if(runs.cbegin(), runs.cend(), [](const TextRun &run) { return run.highlighted; });
    EXPECT_EQ(marks, SidebarTexts::kMarkLimit);
    // Everything after the last mark follows unmarked.
    EXPECT_FALSE(runs.last().highlighted);
    QString joined;
    for (const TextRun &run : runs)
        joined += run.text;
    EXPECT_EQ(joined, *hit.text);
}

TEST(SidebarTextsEmptyTest, NoResultsAndEmptyReasons)
{
    EXPECT_EQ(SidebarTexts::noResults(false, "zebra"), "No people or messages match \"zebra\"");
    EXPECT_EQ(SidebarTexts::noResults(true, "zebra"),
              "No people or messages with attachments match \"zebra\"");
    // With no query there is nothing to quote, so the sentence ends at the filter.
    EXPECT_EQ(SidebarTexts::noResults(true, ""), "No messages with attachments");

    EXPECT_EQ(SidebarTexts::emptyReason({}), "No conversations found");
    // The default locale is not set for this test, so the day-first dates must not depend on it.
    // The day has no leading zero, the month has one.
    EXPECT_EQ(SidebarTexts::emptyReason({SearchFilter::fromPerson("ann@example.com", "Ann Lee"),
                                         SearchFilter::dateRange(QDate(2024, 7, 3), QDate(2024, 8, 15))}),
              "No conversations match\nFrom: Ann Lee\nDates: 3/07/2024 - 15/08/2024");
    // The last argument is appended as it is, so it brings its own leading space.
    EXPECT_EQ(SidebarTexts::sectionTitle("Messages", 4, " (showing first 200)"),
              "Messages \u00b7 4 (showing first 200)");
}
