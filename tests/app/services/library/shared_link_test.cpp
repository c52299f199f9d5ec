#include "services/library/shared_link.h"

#include "app/services/plist_fixture.h"
#include "services/library/plist_xml.h"
#include "support/qt_print.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pf = plist_fixture;

namespace {

// A keyed archive whose object table is the given list, like a link preview payload.
QByteArray archive(std::initializer_list<plist_t> objects)
{
    return pf::toBinary(pf::dict({
        {"$version", plist_new_uint(100000)},
        {"$archiver", pf::string("NSKeyedArchiver")},
        {"$top", pf::dict({{"root", pf::uid(1)}})},
        {"$objects", pf::array(objects)},
    }));
}

std::optional<QString> urlOfArchive(const QByteArray &binary)
{
    const std::optional<QByteArray> xml = PlistXml::fromBytes(binary);
    return xml ? SharedLink::urlFromPlistXml(*xml) : std::nullopt;
}

// Link metadata whose originalURL goes through `hops` NSURL dictionaries before the
// string, and whose URL is a plain string.
QByteArray hoppingArchive(int hops)
{
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, pf::string("$null"));
    plist_array_append_item(objects, pf::dict({{"originalURL", pf::uid(3)}, {"URL", pf::uid(2)}}));
    plist_array_append_item(objects, pf::string("https://shallow.example/"));
    for (int hop = 0; hop < hops; ++hop)
        plist_array_append_item(
            objects, pf::dict({{"NS.base", pf::uid(0)}, {"NS.relative", pf::uid(uint64_t(4 + hop))}}));
    plist_array_append_item(objects, pf::string("https://deep.example/"));
    return pf::toBinary(pf::dict({{"$objects", objects}}));
}

TEST(SharedLinkTest, RecognisesPayloadAttachments)
{
    using Text = std::optional<QString>;
    const struct {
        Text description;
        Text path;
        bool expected;
    } cases[] = {
        {"GUID.pluginPayloadAttachment", std::nullopt, true},
        {"guid.PLUGINPAYLOADATTACHMENT", std::nullopt, true},
        {"Link", "/a/b/GUID.pluginPayloadAttachment", true},
        {"Link", "/a/b/photo.jpg", false},
        {"Link", std::nullopt, false},
        {std::nullopt, "/a/b/GUID.pluginPayloadAttachment", false},
        {"GUID.pluginPayloadAttachment, photo.jpg", "/a/b/GUID.pluginPayloadAttachment", false},
        {"photo.jpg, GUID.pluginPayloadAttachment", std::nullopt, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SharedLink::isSharedLinkAttachment(c.description, c.path), c.expected)
            << c.description.value_or("-").toStdString() << " " << c.path.value_or("-").toStdString();
}

TEST(SharedLinkTest, FindsTheAddressByReference)
{
    const struct {
        const char *name;
        QByteArray payload;
        std::optional<QString> expected;
    } cases[] = {
        {"originalURL wins over an earlier URL",
         archive({pf::string("$null"), pf::dict({{"URL", pf::uid(3)}}),
                  pf::dict({{"originalURL", pf::uid(4)}}), pf::string("https://url.example/"),
                  pf::string("https://original.example/")}),
         "https://original.example/"},
        {"NSURL through NS.relative",
         archive({pf::string("$null"), pf::dict({{"URL", pf::uid(2)}}),
                  pf::dict({{"NS.base", pf::uid(0)}, {"NS.relative", pf::uid(3)}}),
                  pf::string(" http://a.example/x ")}),
         "http://a.example/x"},
        {"NS.base when NS.relative leads nowhere",
         archive({pf::string("$null"), pf::dict({{"URL", pf::uid(2)}}),
                  pf::dict({{"NS.relative", pf::uid(40)}, {"NS.base", pf::uid(3)}}),
                  pf::string("https://base.example/")}),
         "https://base.example/"},
        {"a reference outside the table is ignored",
         archive({pf::string("$null"), pf::dict({{"originalURL", pf::uid(9)}, {"URL", pf::uid(2)}}),
                  pf::string("https://in-range.example/")}),
         "https://in-range.example/"},
        {"other schemes are never returned",
         archive({pf::string("$null"), pf::dict({{"originalURL", pf::uid(2)}, {"URL", pf::uid(3)}}),
                  pf::string("ftp://files.example/"), pf::string("https://web.example/")}),
         "https://web.example/"},
        {"no address at all",
         archive({pf::string("$null"), pf::dict({{"URL", pf::uid(2)}}), pf::string("mailto:a@b.c")}),
         std::nullopt},
        {"unreferenced address found as a plain string",
         archive({pf::string("$null"), pf::dict({{"title", pf::string("A page")}}),
                  pf::string("https://loose.example/")}),
         "https://loose.example/"},
        {"no object table, plain string",
         pf::toBinary(
             pf::dict({{"kind", pf::string("link")}, {"where", pf::string("  http://plain.example/ ")}})),
         "http://plain.example/"},
        {"one NSURL hop", hoppingArchive(1), "https://deep.example/"},
        {"three NSURL hops", hoppingArchive(3), "https://deep.example/"},
        {"four NSURL hops are too many", hoppingArchive(4), "https://shallow.example/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(urlOfArchive(c.payload), c.expected) << c.name;
}

TEST(SharedLinkTest, ReadsXmlReferencesAndRejectsMalformedXml)
{
    const QByteArray integerReferences = "<plist><dict><key>$objects</key><array><string>$null</string>"
                                         "<dict><key> URL </key><integer> 2 </integer></dict>"
                                         "<string>https://integer.example/</string></array></dict></plist>";
    EXPECT_EQ(SharedLink::urlFromPlistXml(integerReferences), QString("https://integer.example/"));
    // The first "$objects" key not followed by an array is passed over.
    const QByteArray secondTable =
        "<plist><dict><key>$objects</key><string>x</string><key>$objects</key><array>"
        "<dict><key>URL</key><integer>1</integer></dict><string>http://second.example/</string>"
        "</array></dict></plist>";
    EXPECT_EQ(SharedLink::urlFromPlistXml(secondTable), QString("http://second.example/"));
    EXPECT_EQ(SharedLink::urlFromPlistXml("<plist><dict><key>URL</key><string>https://x.example/"),
              std::nullopt);
}

TEST(SharedLinkTest, ExtractsFromPayloadFiles)
{
    QTemporaryDir folder;
    const auto write = [&folder](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString payload = write(
        "A.pluginPayloadAttachment",
        archive({pf::string("$null"), pf::dict({{"URL", pf::uid(2)}}), pf::string("https://file.example/")}));
    const QString junk = write("B.pluginPayloadAttachment", "not a property list");

    EXPECT_EQ(SharedLink::extractUrl(payload), QString("https://file.example/"));
    EXPECT_EQ(SharedLink::extractUrl(junk), std::nullopt);
    EXPECT_EQ(SharedLink::extractUrl(folder.filePath("missing.pluginPayloadAttachment")), std::nullopt);
    EXPECT_EQ(SharedLink::extractUrl(QString()), std::nullopt);
}

Message linkMessage(qint64 rowid, std::optional<QString> path)
{
    Message message;
    message.rowid = rowid;
    message.text = QStringLiteral("text %1").arg(rowid);
    message.attachmentInfo = QStringLiteral("GUID.pluginPayloadAttachment");
    message.attachmentPath = std::move(path);
    return message;
}

TEST(SharedLinkTest, ResolveReadsEachPayloadOnceAndKeepsOtherMessages)
{
    Message plain;
    plain.rowid = 1;
    plain.text = QStringLiteral("no link");
    plain.sharedLinkUrl = QStringLiteral("kept as it was");
    const QList<Message> messages = {plain, linkMessage(2, "/p/one"), linkMessage(3, std::nullopt),
                                     linkMessage(4, "/p/one"), linkMessage(5, "/p/none")};
    QStringList reads;
    const auto extract = [&reads](const QString &path) -> std::optional<QString> {
        reads.append(path);
        if (path == QLatin1String("/p/one"))
            return QStringLiteral("https://one.example/");
        return std::nullopt;
    };

    const QList<Message> resolved = SharedLink::resolve(messages, extract);

    EXPECT_EQ(reads, QStringList({"/p/one", "/p/none"}));
    ASSERT_EQ(resolved.size(), messages.size());
    EXPECT_EQ(resolved[0], plain);
    for (int i : {1, 3}) {
        Message expected = messages[i];
        expected.sharedLinkUrl = QStringLiteral("https://one.example/");
        EXPECT_EQ(resolved[i], expected);
    }
    EXPECT_EQ(resolved[2], messages[2]);
    EXPECT_EQ(resolved[4], messages[4]);
}

TEST(SharedLinkTest, ResolveWithoutLinksReadsNothing)
{
    Message plain;
    plain.rowid = 7;
    plain.attachmentInfo = QStringLiteral("photo.jpg");
    plain.attachmentPath = QStringLiteral("/p/photo.jpg");
    int reads = 0;
    const auto extract = [&reads](const QString &) -> std::optional<QString> {
        ++reads;
        return std::nullopt;
    };
    EXPECT_EQ(SharedLink::resolve({plain}, extract), QList<Message>({plain}));
    EXPECT_EQ(reads, 0);
}

} // namespace
