#include "shell/show_request.h"

#include <gtest/gtest.h>

namespace {

TEST(ShowRequestTest, NamesAStateOrNothing)
{
    using Kind = ShowRequest::Kind;
    const struct {
        QString text;
        std::optional<Kind> kind;
        QString query;
        QString from;
    } cases[] = {
        {"", Kind::Home, "", ""},
        {"conversation", Kind::Conversation, "", ""},
        {"date-popover", Kind::DatePopover, "", ""},
        {"problem-report", Kind::ProblemReport, "", ""},
        {"about", Kind::About, "", ""},
        {"export-progress", Kind::ExportProgress, "", ""},
        {"export-result", Kind::ExportResult, "", ""},
        {"backup-wrong-password", Kind::BackupWrongPassword, "", ""},
        {"search:dinner plans", Kind::Search, "dinner plans", ""},
        {"search:from:+15550001111 invoice", Kind::Search, "invoice", "+15550001111"},
        {"search:from is a word", Kind::Search, "from is a word", ""},
        {"preview:/tmp/a b.jpg", Kind::Preview, "/tmp/a b.jpg", ""},
        {"preview:", std::nullopt, "", ""},
        {"search:", std::nullopt, "", ""},
        {"search:from:ann@example.com", std::nullopt, "", ""}, // a person but nothing to look for
        {"Conversation", std::nullopt, "", ""},
        {"settings", std::nullopt, "", ""},
    };
    for (const auto &c : cases) {
        const auto request = ShowRequest::parse(c.text);
        ASSERT_EQ(request.has_value(), c.kind.has_value()) << c.text.toStdString();
        if (!request)
            continue;
        EXPECT_EQ(request->kind, *c.kind) << c.text.toStdString();
        EXPECT_EQ(request->query, c.query) << c.text.toStdString();
        EXPECT_EQ(request->fromHandle, c.from) << c.text.toStdString();
    }
}

} // namespace
