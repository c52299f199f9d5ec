#include "providers/attachment_index_status.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

class AttachmentIndexTextsTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(AttachmentIndexTextsTest, AboutHowLongRoundsUpToFiveSecondsThenMinutes)
{
    const struct {
        std::chrono::milliseconds estimate;
        const char *expected;
    } cases[] = {
        {0ms, "about 5 seconds"},   {360ms, "about 5 seconds"}, {1s, "about 5 seconds"},
        {12s, "about 15 seconds"},  {55s, "about 55 seconds"},  {55001ms, "about 1 minute"},
        {56s, "about 1 minute"},    {60s, "about 1 minute"},    {61s, "about 2 minutes"},
        {600s, "about 10 minutes"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttachmentIndexTexts::aboutHowLong(c.estimate), c.expected) << c.estimate.count();
}

TEST_F(AttachmentIndexTextsTest, LineTexts)
{
    const auto status = [](AttachmentIndexLine line) {
        AttachmentIndexStatus s;
        s.line = line;
        s.done = 0;
        s.toRead = 10000;
        s.remaining = 1;
        s.missing = 2;
        s.passwordProtected = 1200;
        return s;
    };
    AttachmentIndexStatus reading = status(AttachmentIndexLine::reading);
    AttachmentIndexStatus readingMany = reading;
    readingMany.remaining = 3;
    readingMany.estimate = 61s;
    AttachmentIndexStatus clean = status(AttachmentIndexLine::failures);
    clean.missing = 0;
    AttachmentIndexStatus partly = status(AttachmentIndexLine::failures);
    partly.partlyRead = 3;
    const struct {
        AttachmentIndexStatus status;
        QString expected;
    } cases[] = {
        {status(AttachmentIndexLine::hidden), ""},
        {status(AttachmentIndexLine::firstRead),
         "Reading attachments: 0 of 10,000 \u2014 search inside attachments starts when this finishes"},
        {reading, "Reading 1 attachment"},
        {readingMany, "Reading 3 attachments, about 2 minutes"},
        {status(AttachmentIndexLine::finished), "Attachments read: 10,000"},
        {status(AttachmentIndexLine::failures), "1,200 password-protected \u00b7 2 not on this computer"},
        {clean, "1,200 password-protected"},
        {partly, "1,200 password-protected \u00b7 2 not on this computer \u00b7 3 partly read"},
        {status(AttachmentIndexLine::error), "Attachments couldn't be read"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttachmentIndexTexts::lineText(c.status), c.expected)
            << nameOf(c.status.line).toStdString();
}
