#include "channel_fixture.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodResult;

namespace {

const char *const kContacts = ChannelRegistry::kContacts;

EncodableValue contact(const char *first, const char *last, const char *org, EncodableList phones,
                       EncodableList emails)
{
    return EncodableMap{{"first", first},
                        {"last", last},
                        {"org", org},
                        {"phones", std::move(phones)},
                        {"emails", std::move(emails)}};
}

class ContactsChannelTest : public ChannelFixture {
protected:
    QString folder() const { return dataHome() + QStringLiteral("/contacts"); }

    void writeCard(const QString &relativePath, const QByteArray &text)
    {
        const QString path = folder() + QLatin1Char('/') + relativePath;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    EncodableValue state(const char *method) { return call(kContacts, QString::fromLatin1(method)).value; }
};

TEST_F(ContactsChannelTest, WithoutAContactsFolderNothingIsDeterminedAndNothingFetched)
{
    EXPECT_EQ(state("authorisation"), EncodableValue("notDetermined"));
    EXPECT_EQ(state("requestAccess"), EncodableValue("notDetermined"));
    EXPECT_EQ(state("fetch"), EncodableValue(EncodableList{}));
    EXPECT_FALSE(QFile::exists(folder()));
}

TEST_F(ContactsChannelTest, FetchListsCardsWithAPhoneOrAnEmailFromEveryFolder)
{
    writeCard(QStringLiteral("a-book/1.vcf"),
              "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lovelace;Ada;;;\r\nFN:Ada Lovelace\r\n"
              "TEL;TYPE=CELL:+44 20 7946 0001\r\nTEL:+44 20 7946 0002\r\nEND:VCARD\r\n");
    writeCard(QStringLiteral("a-book/2.vcf"),
              "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nORG:Analytical Engines Ltd\r\nEND:VCARD\r\n");
    writeCard(QStringLiteral("b-book/deeper/3.VCF"),
              "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL;VALUE=uri:tel:+1-555-0100\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Babbage;Charles\r\nORG:Difference Works;R&D\r\n"
              "EMAIL:charles@example.org\r\nEND:VCARD\r\n");
    writeCard(QStringLiteral("notes.txt"), "BEGIN:VCARD\r\nTEL:1\r\nEND:VCARD\r\n");

    EXPECT_EQ(state("authorisation"), EncodableValue("authorized"));
    EXPECT_EQ(state("requestAccess"), EncodableValue("authorized"));
    const EncodableValue expected = EncodableList{
        contact("Ada", "Lovelace", "", {"+44 20 7946 0001", "+44 20 7946 0002"}, {}),
        contact("", "", "", {"+1-555-0100"}, {}),
        contact("Charles", "Babbage", "Difference Works", {}, {"charles@example.org"}),
    };
    EXPECT_EQ(state("fetch"), expected);
}

TEST_F(ContactsChannelTest, AnUnreadableFolderIsDeniedAndAnUnreadableFileFailsTheFetch)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    writeCard(QStringLiteral("1.vcf"), "BEGIN:VCARD\r\nTEL:1\r\nEND:VCARD\r\n");
    writeCard(QStringLiteral("2.vcf"), "BEGIN:VCARD\r\nTEL:2\r\nEND:VCARD\r\n");
    QFile::setPermissions(folder() + QStringLiteral("/2.vcf"), QFileDevice::Permissions());
    EXPECT_EQ(state("fetch"), EncodableValue(EncodableList{}));

    QFile::setPermissions(folder(), QFileDevice::Permissions());
    EXPECT_EQ(state("authorisation"), EncodableValue("denied"));
    EXPECT_EQ(state("requestAccess"), EncodableValue("denied"));
    EXPECT_EQ(state("fetch"), EncodableValue(EncodableList{}));
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ContactsChannelTest, UnknownMethodsAreNotImplemented)
{
    EXPECT_EQ(call(kContacts, QStringLiteral("delete")).kind, MethodResult::Kind::NotImplemented);
}

} // namespace
