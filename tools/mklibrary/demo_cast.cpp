#include "mklibrary/demo_cast.h"

#include "models/demo_contacts.h"

namespace mklibrary {

namespace {

QString demoPhoneName(int index)
{
    const auto name = demo_contacts::kPhones.at(size_t(index)).name;
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString demoEmailName(int index)
{
    const auto name = demo_contacts::kEmails.at(size_t(index)).name;
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString demoEmail(int index)
{
    const auto address = demo_contacts::kEmails.at(size_t(index)).address;
    return QString::fromUtf8(address.data(), qsizetype(address.size()));
}

chatdb::AddressCard person(const QString &first, const QString &last, QStringList phones,
                           QStringList emails = {})
{
    chatdb::AddressCard card;
    card.firstName = first;
    card.lastName = last;
    card.phones = std::move(phones);
    card.emails = std::move(emails);
    return card;
}

CastConversation person(const QString &label, int handle, double weight,
                        QStringList languages = {QStringLiteral("en")})
{
    CastConversation c;
    c.label = label;
    c.members = {handle};
    c.weight = weight;
    c.languages = std::move(languages);
    return c;
}

CastConversation group(const QString &label, const QString &identifier, std::optional<QString> name,
                       QList<int> members, double weight, QStringList languages = {QStringLiteral("en")})
{
    CastConversation c;
    c.label = label;
    c.group = true;
    c.chatIdentifier = identifier;
    c.displayName = std::move(name);
    c.members = std::move(members);
    c.weight = weight;
    c.languages = std::move(languages);
    c.ownerShare = 0.3;
    return c;
}

QList<CastConversation> buildConversations()
{
    const QString en = QStringLiteral("en");
    QList<CastConversation> list;
    list << person(QStringLiteral("mom"), 0, 14);
    CastConversation momSms = person(QStringLiteral("mom-sms"), 1, 2);
    momSms.service = QStringLiteral("SMS");
    momSms.lastYear = 2021;
    list << momSms;
    list << person(QStringLiteral("jordan"), 2, 9);
    CastConversation dental = person(QStringLiteral("dental"), 3, 0.6);
    dental.service = QStringLiteral("SMS");
    dental.ownerShare = 0.05;
    dental.voice = CastConversation::Voice::Appointments;
    dental.firstYear = 2020;
    list << dental;
    list << person(QStringLiteral("priya"), 4, 5);
    list << person(QStringLiteral("tomasz"), 5, 3, {QStringLiteral("pl"), en});
    list << person(QStringLiteral("hana"), 6, 3, {QStringLiteral("ja"), en});
    list << person(QStringLiteral("miguel"), 7, 3, {QStringLiteral("es"), en});
    list << person(QStringLiteral("amara"), 8, 3);
    list << person(QStringLiteral("lena"), 9, 3, {QStringLiteral("de"), en});
    list << person(QStringLiteral("oliver"), 10, 2.5);
    list << person(QStringLiteral("dana"), 11, 2);
    CastConversation riley = person(QStringLiteral("riley"), 12, 1.5);
    riley.service = QStringLiteral("SMS");
    list << riley;
    list << person(QStringLiteral("camille"), 13, 2.5, {QStringLiteral("fr")});
    list << person(QStringLiteral("kenji"), 14, 1.5, {QStringLiteral("ja")});
    list << person(QStringLiteral("sofia"), 15, 2, {en, QStringLiteral("pt")});
    CastConversation old = person(QStringLiteral("stefan-no-chat"), 16, 1, {QStringLiteral("de")});
    old.hasChat = false;
    old.lastYear = 2020;
    list << old;
    CastConversation unknown = person(QStringLiteral("unknown-sms"), 17, 0.8);
    unknown.service = QStringLiteral("SMS");
    list << unknown;
    CastConversation codes = person(QStringLiteral("short-code"), 18, 0.5);
    codes.service = QStringLiteral("SMS");
    codes.ownerShare = 0;
    codes.voice = CastConversation::Voice::Codes;
    list << codes;
    list << person(QStringLiteral("noah"), 19, 1.5);
    list << person(QStringLiteral("ravi"), 20, 2, {QStringLiteral("hi"), en});

    list << group(QStringLiteral("family"), QStringLiteral("chat493028117465520931"),
                  QStringLiteral("Family"), {0, 2, 30}, 8);
    list << group(QStringLiteral("unnamed-three"), QStringLiteral("chat118273645509871234"), std::nullopt,
                  {4, 5, 6}, 4, {en, QStringLiteral("pl"), QStringLiteral("ja")});
    list << group(QStringLiteral("book-club"), QStringLiteral("chat702918364455102938"),
                  QStringLiteral("Book club 📚"), {8, 9, 15, 13, 6}, 3, {en, QStringLiteral("fr")});
    list << group(QStringLiteral("hike"), QStringLiteral("chat839201746638291045"),
                  QStringLiteral("Weekend hike 🥾"), {2, 10, 19, 21, 25, 27}, 3);
    list << group(QStringLiteral("unnamed-two"), QStringLiteral("chat264810937712039485"), std::nullopt,
                  {10, 19}, 1.5);
    list << group(QStringLiteral("project"), QStringLiteral("chat950172634481726305"),
                  QStringLiteral("Project Lark"), {2, 4, 7, 8, 11, 20, 21, 22, 23, 24, 26, 28}, 7);
    list << group(QStringLiteral("unnamed-eight"), QStringLiteral("chat371625904418273645"), std::nullopt,
                  {5, 9, 13, 14, 22, 23, 24, 29}, 2,
                  {en, QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("ja"), QStringLiteral("ru"),
                   QStringLiteral("tr"), QStringLiteral("zh"), QStringLiteral("es"), QStringLiteral("el"),
                   QStringLiteral("ar"), QStringLiteral("he"), QStringLiteral("ko"), QStringLiteral("th")});
    list << group(QStringLiteral("single-member"), QStringLiteral("chat580193726645019283"),
                  QStringLiteral("Just us"), {20}, 0.5, {QStringLiteral("hi"), en});
    CastConversation flatmates = group(QStringLiteral("flatmates"), QStringLiteral("chat129384756601928374"),
                                       QStringLiteral("Flatmates"), {11, 12, 17}, 2);
    flatmates.service = QStringLiteral("SMS");
    flatmates.lastYear = 2021;
    list << flatmates;
    return list;
}

} // namespace

const QList<CastHandle> &castHandles()
{
    using O = std::optional<QString>;
    static const QList<CastHandle> handles{
        {QStringLiteral("+12025550143"), QStringLiteral("iMessage"), QStringLiteral("us"), demoPhoneName(0),
         demoPhoneName(0)},
        {QStringLiteral("+12025550143"), QStringLiteral("SMS"), QStringLiteral("us"), demoPhoneName(0),
         demoPhoneName(0)},
        {QStringLiteral("+14155550172"), QStringLiteral("iMessage"), QStringLiteral("us"), demoPhoneName(1),
         demoPhoneName(1)},
        {QStringLiteral("6175550110"), QStringLiteral("SMS"), QStringLiteral("us"), demoPhoneName(2),
         demoPhoneName(2)},
        {demoEmail(0), QStringLiteral("iMessage"), QStringLiteral("us"), demoEmailName(0), demoEmailName(0)},
        {QStringLiteral("Tomasz.Nowak@example.org"), QStringLiteral("iMessage"), QStringLiteral("pl"),
         demoEmailName(1), demoEmailName(1)},
        {demoEmail(2), QStringLiteral("iMessage"), QStringLiteral("jp"), demoEmailName(2), demoEmailName(2)},
        {demoEmail(3), QStringLiteral("iMessage"), QStringLiteral("es"), demoEmailName(3), demoEmailName(3)},
        {demoEmail(4), QStringLiteral("iMessage"), QStringLiteral("ng"), demoEmailName(4), demoEmailName(4)},
        {demoEmail(5), QStringLiteral("iMessage"), QStringLiteral("de"), demoEmailName(5), demoEmailName(5)},
        {QStringLiteral("+447700900461"), QStringLiteral("iMessage"), QStringLiteral("gb"), O(),
         QStringLiteral("Oliver Bennett")},
        {QStringLiteral("+13125550188"), QStringLiteral("iMessage"), QStringLiteral("us"), O(),
         QStringLiteral("Dana Whitfield")},
        {QStringLiteral("+12125550188"), QStringLiteral("SMS"), QStringLiteral("us"), O(),
         O()}, // suffix shared by two cards
        {QStringLiteral("+33639981234"), QStringLiteral("iMessage"), QStringLiteral("fr"), O(),
         QStringLiteral("Camille Durand")},
        {QStringLiteral("+819012345678"), QStringLiteral("iMessage"), QStringLiteral("jp"), O(),
         QStringLiteral("Kenji Watanabe")},
        {QStringLiteral("sofia.rossi@example.com"), QStringLiteral("iMessage"), QStringLiteral("it"), O(),
         QStringLiteral("Sofia Rossi")},
        {QStringLiteral("+4917612345670"), QStringLiteral("iMessage"), QStringLiteral("de"), O(), O()},
        {QStringLiteral("+12065550199"), QStringLiteral("SMS"), QStringLiteral("us"), O(),
         O()}, // card without a name
        {QStringLiteral("72975"), QStringLiteral("SMS"), QStringLiteral("us"), O(), O()},
        {QStringLiteral("+61491570156"), QStringLiteral("iMessage"), QStringLiteral("au"), O(),
         QStringLiteral("Noah Kelly")},
        {QStringLiteral("ravi.kumar@example.net"), QStringLiteral("iMessage"), QStringLiteral("in"), O(),
         QStringLiteral("Ravi Kumar")},
        {QStringLiteral("+14155550131"), QStringLiteral("iMessage"), QStringLiteral("us"), O(),
         QStringLiteral("Chris Park")},
        {QStringLiteral("+79161234567"), QStringLiteral("iMessage"), QStringLiteral("ru"), O(),
         QStringLiteral("Elena Petrova")},
        {QStringLiteral("+905321234567"), QStringLiteral("iMessage"), QStringLiteral("tr"), O(),
         QStringLiteral("Yusuf Demir")},
        {QStringLiteral("+8613911112222"), QStringLiteral("iMessage"), QStringLiteral("cn"), O(),
         QStringLiteral("Mei Chen")},
        {QStringLiteral("+33687654321"), QStringLiteral("iMessage"), QStringLiteral("fr"), O(),
         QStringLiteral("Lucas Martin")},
        {QStringLiteral("aisha.bello@example.com"), QStringLiteral("iMessage"), QStringLiteral("ng"), O(),
         QStringLiteral("Aisha Bello")},
        {QStringLiteral("+4791234567"), QStringLiteral("iMessage"), QStringLiteral("no"), O(),
         QStringLiteral("Jonas Berg")},
        {QStringLiteral("+971501234567"), QStringLiteral("iMessage"), QStringLiteral("ae"), O(),
         QStringLiteral("Fatima Al-Sayed")},
        {QStringLiteral("+5215598765432"), QStringLiteral("iMessage"), QStringLiteral("mx"), O(),
         QStringLiteral("Diego Alvarez")},
        {QStringLiteral("+14155550166"), QStringLiteral("iMessage"), QStringLiteral("us"), O(), O()},
    };
    return handles;
}

const QList<CastConversation> &castConversations()
{
    static const QList<CastConversation> conversations = buildConversations();
    return conversations;
}

const QList<CastAddressBook> &castAddressBooks()
{
    static const QList<CastAddressBook> books = [] {
        chatdb::AddressCard mom = person(QStringLiteral("Mom"), {}, {QStringLiteral("(202) 555-0143")});
        chatdb::AddressCard dental;
        dental.organization = demoPhoneName(2);
        dental.phones = {QStringLiteral("+1 617-555-0110")};
        chatdb::AddressCard coach; // a nickname alone names nobody
        coach.nickname = QStringLiteral("Coach");
        coach.phones = {QStringLiteral("+1 206 555 0199")};
        chatdb::AddressCard mei =
            person(QStringLiteral("Mei"), QStringLiteral("Chen"), {QStringLiteral("139 1111 2222")});
        mei.middleName = QStringLiteral("Ling");

        CastAddressBook main{
            QString(),
            {mom,
             person(QStringLiteral("Jordan"), QStringLiteral("Avery"), {QStringLiteral("415-555-0172")}),
             dental,
             person(QStringLiteral("Priya"), QStringLiteral("Raman"), {}, {demoEmail(0)}),
             person(QStringLiteral("Tomasz"), QStringLiteral("Nowak"), {}, {demoEmail(1)}),
             person(QStringLiteral("Hana"), QStringLiteral("Sato"), {}, {demoEmail(2)}),
             person(QStringLiteral("Miguel"), QStringLiteral("Ortega"), {},
                    {QStringLiteral("Miguel.Ortega@example.com")}),
             person(QStringLiteral("Amara"), QStringLiteral("Okafor"), {}, {demoEmail(4)}),
             person(QStringLiteral("Lena"), QStringLiteral("Fischer"), {}, {demoEmail(5)}),
             person(QStringLiteral("Oliver"), QStringLiteral("Bennett"), {QStringLiteral("07700 900461")}),
             person(QStringLiteral("Dana"), QStringLiteral("Whitfield"), {QStringLiteral("+1 312 555 0188")}),
             person(QStringLiteral("Riley"), QStringLiteral("Brooks"), {QStringLiteral("(212) 555-0188")}),
             person(QStringLiteral("Camille"), QStringLiteral("Laurent"),
                    {QStringLiteral("+33 6 39 98 12 34")}),
             person(QStringLiteral("Sofia"), QStringLiteral("Rossi"), {},
                    {QStringLiteral("Sofia.Rossi@Example.com")}),
             person(QStringLiteral("Noah"), QStringLiteral("Kelly"), {QStringLiteral("0491 570 156")}),
             person(QStringLiteral("Chris"), QStringLiteral("Park"), {QStringLiteral("+1 (415) 555-0131")}),
             person(QStringLiteral("Elena"), QStringLiteral("Petrova"), {QStringLiteral("+7 916 123-45-67")}),
             person(QStringLiteral("Yusuf"), QStringLiteral("Demir"), {QStringLiteral("0532 123 45 67")}),
             person(QStringLiteral("Aisha"), QStringLiteral("Bello"), {},
                    {QStringLiteral("aisha.bello@example.com")}),
             person(QStringLiteral("Diego"), QStringLiteral("Alvarez"),
                    {QStringLiteral("+52 1 55 9876 5432")}),
             coach}};
        CastAddressBook cloud{
            QStringLiteral("Sources/6A1E0F3C-5B7D-4C2E-9F81-2D4A6B8C0E13"),
            {person(QStringLiteral("Camille"), QStringLiteral("Durand"),
                    {QStringLiteral("+33 (6) 39-98-12-34")}),
             person(QStringLiteral("Kenji"), QStringLiteral("Watanabe"), {QStringLiteral("090-1234-5678")}),
             mei}};
        CastAddressBook work{
            QStringLiteral("Sources/C3D95E27-8A41-4F0B-B6C2-7E1F3A5D9B20"),
            {person(QStringLiteral("Fatima"), QStringLiteral("Al-Sayed"),
                    {QStringLiteral("+971 50 123 4567")}),
             person(QStringLiteral("Jonas"), QStringLiteral("Berg"), {QStringLiteral("+47 912 34 567")}),
             person(QStringLiteral("Lucas"), QStringLiteral("Martin"), {QStringLiteral("06 87 65 43 21")}),
             person(QStringLiteral("Ravi"), QStringLiteral("Kumar"), {},
                    {QStringLiteral("ravi.kumar@example.net")})}};
        return QList<CastAddressBook>{main, cloud, work};
    }();
    return books;
}

QList<QPair<int, int>> sharedChatPairs()
{
    return {{1, 0}}; // Mom's SMS messages, some also in her iMessage chat
}

} // namespace mklibrary
