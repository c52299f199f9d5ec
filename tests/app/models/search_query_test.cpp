#include "models/search_query.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

TEST(SearchQueryTest, ParsesWordsAndPhrases)
{
    const struct {
        QString input;
        QStringList words;
        QStringList phrases;
    } cases[] = {
        {"Hello    WORLD", {"hello", "world"}, {}},
        {u"pizza \u201CFriday Night\u201D"_qs, {"pizza"}, {"friday night"}},
        {"\"  Big   Deal  \" later", {"later"}, {"big   deal"}},
        {"open \"rest of it", {"open"}, {"rest of it"}},
        {"a\"b c\"d", {"a", "d"}, {"b c"}},
        {u"\u201Emixed\" \u201Dmarks\u201C"_qs, {}, {"mixed", "marks"}},
        {"it's 'single'", {"it's", "'single'"}, {}},
        {"tab\tand\nnewline", {"tab", "and", "newline"}, {}},
        {u"no\u00A0break\u3000wide"_qs, {"no", "break", "wide"}, {}},
        {"x \"\" y", {"x", "y"}, {}},
    };
    for (const auto &c : cases) {
        const SearchQuery query = SearchQuery::parse(c.input);
        EXPECT_EQ(query.words(), c.words) << c.input.toStdString();
        EXPECT_EQ(query.phrases(), c.phrases) << c.input.toStdString();
        EXPECT_EQ(query.needles(), c.words + c.phrases) << c.input.toStdString();
    }
}

TEST(SearchQueryTest, BlankInputIsEmpty)
{
    for (const QString &input : QStringList{"", "   ", "\"\"", "\" \"", u"\u201C\u201D \t"_qs}) {
        const SearchQuery query = SearchQuery::parse(input);
        EXPECT_TRUE(query.isEmpty()) << input.toStdString();
        EXPECT_TRUE(query.needles().isEmpty()) << input.toStdString();
    }
    EXPECT_FALSE(SearchQuery::parse("a").isEmpty());
}

TEST(SearchQueryTest, HasQuoteKnowsTheFourMarks)
{
    for (const QString &text : QStringList{"a\"b", u"\u201C"_qs, u"x\u201D"_qs, u"\u201E"_qs})
        EXPECT_TRUE(SearchQuery::hasQuote(text)) << text.toStdString();
    for (const QString &text :
         QStringList{"", "it's", u"\u2018single\u2019"_qs, u"\u00ABguillemets\u00BB"_qs})
        EXPECT_FALSE(SearchQuery::hasQuote(text)) << text.toStdString();
}

} // namespace
