#include "services/library/edit_history_parser.h"

#include "app/services/plist_fixture.h"
#include "support/qt_print.h"
#include "app/services/typedstream_fixture.h"

#include <gtest/gtest.h>

namespace pf = plist_fixture;
using typedstream_fixture::attributedBody;

namespace {

plist_t version(double seconds, const QByteArray &text)
{
    return pf::dict(
        {{"d", pf::real(seconds)}, {"t", pf::data(attributedBody(text))}, {"bcg", pf::string("p:0/G")}});
}

QByteArray summary(plist_t versions)
{
    return pf::toBinary(pf::dict({{"ec", pf::dict({{"0", versions}})}, {"ep", pf::array({pf::uid(0)})}}));
}

QStringList textsOf(const QList<EditHistoryEntry> &entries)
{
    QStringList texts;
    for (const EditHistoryEntry &entry : entries)
        texts.append(entry.text);
    return texts;
}

TEST(EditHistoryParserTest, ReadsEveryVersionInOrder)
{
    const QByteArray bytes = summary(
        pf::array({version(7.0e8, "first"), version(7.0e8 + 30, "second"), version(7.0e8 + 60, "third")}));
    EXPECT_EQ(textsOf(EditHistoryParser::parse(bytes)), QStringList({"first", "second", "third"}));
}

TEST(EditHistoryParserTest, SkipsVersionsWithoutTimeOrText)
{
    const QByteArray bytes = summary(pf::array({
        pf::dict({{"t", pf::data(attributedBody("no time"))}}),
        version(7.0e8, "kept"),
        pf::dict({{"d", pf::string("soon")}, {"t", pf::data(attributedBody("time not a number"))}}),
        pf::dict({{"d", pf::real(7.0e8)}}),
        pf::dict({{"d", pf::real(7.0e8)}, {"t", pf::data("no class name in here")}}),
        pf::dict({{"d", pf::real(7.0e8)}, {"t", pf::string("text, not data")}}),
        version(7.0e8, " "),
        pf::string("not a version"),
        version(7.0e8, "also kept"),
    }));
    EXPECT_EQ(textsOf(EditHistoryParser::parse(bytes)), QStringList({"kept", "also kept"}));
}

TEST(EditHistoryParserTest, UnexpectedShapesGiveNothing)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"not a property list", "bplist00 but not really"},
        {"no ec", pf::toBinary(pf::dict({{"rp", pf::array({pf::uid(0)})}}))},
        {"no part 0", pf::toBinary(pf::dict({{"ec", pf::dict({{"1", pf::array({version(1, "x")})}})}}))},
        {"part 0 not an array", pf::toBinary(pf::dict({{"ec", pf::dict({{"0", version(1, "x")}})}}))},
        {"top level an array", pf::toBinary(pf::array({version(1, "x")}))},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(EditHistoryParser::parse(c.bytes).isEmpty()) << c.name;
}

// XML property lists are read too; the text's Base64 may run over several lines.
TEST(EditHistoryParserTest, Base64OverSeveralLinesAndIntegerTimes)
{
    const QByteArray base64 = attributedBody("split over lines").toBase64();
    QByteArray wrapped;
    for (qsizetype at = 0; at < base64.size(); at += 20)
        wrapped += "\n\t\t\t" + base64.mid(at, 20);
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>ec</key><dict><key>0</key><array>"
                           "<dict><key>d</key><integer>700000000</integer><key>t</key><data>" +
                           wrapped +
                           "\n\t\t</data></dict>"
                           "<dict><key>d</key><real>1</real><key>t</key><data>not*base64</data></dict>"
                           "</array></dict></dict></plist>";
    EXPECT_EQ(textsOf(EditHistoryParser::parse(xml)), QStringList({"split over lines"}));
}

} // namespace
