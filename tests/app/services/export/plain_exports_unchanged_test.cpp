// Conversations of plain messages (no reactions, replies, events, app messages,
// effects, voice messages or other services) must export exactly as they did before
// those were read: the documents and their content digests are pinned here as SHA-256
// values recorded from the writers that knew none of them.
#include "app/services/export_fixture.h"
#include "services/export/csv_export_service.h"
#include "services/export/export_content_digest.h"
#include "services/export/export_formatting.h"
#include "services/export/html_export_service.h"
#include "services/export/txt_export_service.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <ctime>

namespace fx = export_fixture;

namespace {

// Local times and digests depend on the zone: every document here is made in UTC.
class PlainExportsUnchangedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx::useUsEnglish();
        hadZone = qEnvironmentVariableIsSet("TZ");
        savedZone = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        if (hadZone)
            qputenv("TZ", savedZone);
        else
            qunsetenv("TZ");
        tzset();
    }

    QTemporaryDir folder;
    bool hadZone = false;
    QByteArray savedZone;
};

// A group conversation: senders named by the address book or by their address only.
ExportRequest groupRequest()
{
    return {
        .displayName = "Ski Trip",
        .messages =
            {
                {.rowid = 21,
                 .text = "Who brings the sled?",
                 .date = fx::at(7, 18, 0),
                 .handleRowId = 3,
                 .senderName = "Jordan Avery",
                 .senderHandle = "+15550000003"},
                {.rowid = 22, .text = "Me, obviously", .isFromMe = true, .date = fx::at(7, 18, 1)},
                {.rowid = 23,
                 .text = "ok",
                 .date = fx::at(7, 18, 2),
                 .handleRowId = 4,
                 .senderHandle = "kim@example.com",
                 .guid = "G-23",
                 .service = "iMessage"},
            },
        .participants = {"Jordan Avery (+15550000003)", "kim@example.com"},
    };
}

// The same messages as the library reads them now: each with its guid and its service,
// the conversation's own.
ExportRequest asReadNow(ExportRequest request, const QString &service)
{
    request.conversationKey = request.handleId.value_or(QStringLiteral("chat42"));
    request.conversationService = service;
    for (Message &message : request.messages) {
        message.guid = QStringLiteral("GUID-%1").arg(message.rowid);
        message.service = service;
    }
    return request;
}

// The zone's name is the machine's; it is the one part of a document not pinned.
QString sha256Of(QString document)
{
    document.replace(ExportFormatting::timeZoneNote(), QStringLiteral("Times are local to ZONE"));
    return QString::fromLatin1(
        QCryptographicHash::hash(document.toUtf8(), QCryptographicHash::Sha256).toHex());
}

struct Pinned {
    const char *name;
    ExportRequest request;
    const char *digest;
    const char *txt;
    const char *csv;
    const char *html;
};

TEST_F(PlainExportsUnchangedTest, DocumentsAndDigestsAreByteIdentical)
{
    const QString picture = fx::writePicture(folder);
    const char *const oneToOne[] = {"6c469f871eb6b2c70ee35b1a68de8b8e04bf95ac52dc8c5624f0d9e49a7556cc",
                                    "f426c591ef5d7fddbcd1ce416d5206cc0cf05648c1aab30dc710b1a507cbaef1",
                                    "3a18a0ee12e7a28b1730b1d76352f2f48d621cba030cd55dddb62bd7ef741fe9",
                                    "0cde7666842760b2a47aed6430b455eb926d22f384ab4a0b04b2f88a324bf563"};
    const Pinned cases[] = {
        {"one-to-one", fx::request(picture), oneToOne[0], oneToOne[1], oneToOne[2], oneToOne[3]},
        {"group", groupRequest(), "6ec6c6fda9897b8773d2350b7ffcbd59924f3d2ebc43398a9aad7b4f679e571e",
         "f83950be1b0a862981844207420e5d5da58bdc22e7faa0aa6313b2e09ac16210",
         "a71b1f3edff0a9cecf2fa33994b994c8f9d0358c3358b8ba777dae8613568382",
         "671bc2d5ff92b7e950e9b181627dea28db3ce751bf0c1a4c2a68b2c281cf3b89"},
        {"one-to-one by SMS, as read now", asReadNow(fx::request(picture), "SMS"), oneToOne[0], oneToOne[1],
         oneToOne[2], oneToOne[3]},
        {"one-to-one by iMessage, as read now", asReadNow(fx::request(picture), "iMessage"), oneToOne[0],
         oneToOne[1], oneToOne[2], oneToOne[3]},
    };
    for (const Pinned &c : cases) {
        const ExportRequest &r = c.request;
        const PictureDataMap pictures = HtmlExportService::resolveImageDataUris(r.messages, {});
        EXPECT_EQ(ExportContentDigest::of(r).toStdString(), c.digest) << c.name;
        EXPECT_EQ(sha256Of(TxtExportService::formatMessages(r)).toStdString(), c.txt) << c.name;
        EXPECT_EQ(sha256Of(CsvExportService::buildCsv(r)).toStdString(), c.csv) << c.name;
        EXPECT_EQ(sha256Of(HtmlExportService::buildHtml(r, pictures)).toStdString(), c.html) << c.name;
    }
}

} // namespace
