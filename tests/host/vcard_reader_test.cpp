#include "vcard_reader.h"
#include "test_documents.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *name;
    QByteArray text;
    QString first, last, org;
    QStringList phones, emails;
};

TEST(VCardReader, ReadsNamesOrganisationsPhonesAndAddresses)
{
    const Case cases[] = {
        {"folded lines, with tabs too",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Hopp\r\n er;Grace;;;\r\nEMAIL:grace@exa\r\n\tmple.org\r\nEND:VCARD\r\n",
         "Grace", "Hopper", "", {}, {"grace@example.org"}},
        {"a quoted-printable name folded before its colon",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-\r\n PRINTABLE:M=C3=BC=\r\nller;Jan;;;\r\nEND:VCARD\r\n",
         "Jan", "M\u00fcller", "", {}, {}},
        {"groups and bare line feeds",
         "BEGIN:VCARD\nitem1.TEL;type=pref:+31 20 555 0199\nitem2.EMAIL;type=INTERNET:a@b.nl\nEND:VCARD\n",
         "", "", "", {"+31 20 555 0199"}, {"a@b.nl"}},
        {"escapes in structured values",
         "BEGIN:VCARD\r\nN:O\\;Brien;Mary\\, Anne;;;\r\nORG:Smith\\, Jones & Co;Sales\r\nTEL:1\r\nEND:VCARD\r\n",
         "Mary, Anne", "O;Brien", "Smith, Jones & Co", {"1"}, {}},
        {"quoted-printable with a soft line break",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=\r\n=BCrgen;;;\r\n"
         "TEL;CELL:0170 555\r\nEND:VCARD\r\n",
         "J\u00fcrgen", "M\u00fcller", "", {"0170 555"}, {}},
        {"a formatted name stands in for a missing structured one",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Dr. Who\r\nTEL;VALUE=uri:tel:+44-1\r\nEND:VCARD\r\n",
         "Dr. Who", "", "", {"+44-1"}, {}},
        {"quoted parameter values may hold colons",
         "BEGIN:VCARD\r\nTEL;TYPE=\"voice:cell\":+1 555\r\nEND:VCARD\r\n",
         "", "", "", {"+1 555"}, {}},
        {"a card inside a card is not a contact of its own",
         "BEGIN:VCARD\r\nN:Outer;Olga\r\nAGENT:BEGIN:VCARD\r\nBEGIN:VCARD\r\nN:Inner;Ivan\r\nTEL:9\r\nEND:VCARD\r\n"
         "TEL:5\r\nEND:VCARD\r\n",
         "Olga", "Outer", "", {"5"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<VCardContact> contacts = readVCards(c.text);
        ASSERT_EQ(contacts.size(), 1);
        EXPECT_EQ(contacts[0].first, c.first);
        EXPECT_EQ(contacts[0].last, c.last);
        EXPECT_EQ(contacts[0].org, c.org);
        EXPECT_EQ(contacts[0].phones, c.phones);
        EXPECT_EQ(contacts[0].emails, c.emails);
    }
}

TEST(VCardReader, ReadsEveryCardOfAFileAndIgnoresJunk)
{
    const QList<VCardContact> contacts = readVCards(
        "junk before\r\nBEGIN:VCARD\r\nTEL:1\r\nEND:VCARD\r\nTEL:stray\r\n"
        "begin:vcard\r\nemail:x@y.z\r\nend:vcard\r\nBEGIN:VCARD\r\nTEL:unfinished\r\n");
    ASSERT_EQ(contacts.size(), 2);
    EXPECT_EQ(contacts[0].phones, QStringList{QStringLiteral("1")});
    EXPECT_EQ(contacts[1].emails, QStringList{QStringLiteral("x@y.z")});
}

} // namespace
