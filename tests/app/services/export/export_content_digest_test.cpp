/*
 * Pins the text a conversation's digest is computed from and checks that the digest follows the
 * data. The canonical form is compared character by character, for an empty export and for the
 * shared fixture, and the last test compares digests of slightly different inputs with each other.
 * Both functions take the same four arguments, so the text can be looked at when a digest differs.
 */
#include "app/services/export_fixture.h"
#include "services/export/export_content_digest.h"

#include <gtest/gtest.h>

namespace fx = export_fixture;

namespace {

class ExportContentDigestTest : public ::testing::Test {
protected:
    // The filter line spells its dates in the locale's way ("Mar 5, 2024"), so the expected text
    // holds under this locale.
    void SetUp() override { fx::useUsEnglish(); }
};

TEST_F(ExportContentDigestTest, EmptyListHasOnlyTheHeader)
{
    // Empty parts keep their line: "filter" is still followed by its tab. With no attachment texts
    // there is no attachments line at all.
    EXPECT_EQ(ExportContentDigest::canonicalForm({}, {}, std::nullopt, std::nullopt),
              "LVT-CONTENT-DIGEST-v2\ncount\t0\nfilter\t\nimages\tfalse\n");
    // SHA-256 of those bytes, worked out apart from the code under test.
    EXPECT_EQ(ExportContentDigest::of({}, {}, std::nullopt, std::nullopt),
              "2dbaf4a012a89af38e0f73996121ec22167adbd97e0ae5ad16471194812454f3");
}

TEST_F(ExportContentDigestTest, CanonicalFormOfTheFixture)
{
    QTemporaryDir folder;
    const QString picture = fx::writePicture(folder);
    const ExportRequest r = fx::request(picture);
    const auto ms = [&r](int i) { return QString::number(r.messages.at(i).date.toMSecsSinceEpoch()); };
    // A message row is time, direction, sender handle, content, edit mark and edit history, and an
    // empty field keeps its tab. Tabs, line breaks and backslashes inside a field are escaped, so
    // they can't pass for separators. Attachment rows come in the order 7, 7, 7, 5, 9, not sorted
    // by number.
    const QString expected =
        QString::fromUtf8("LVT-CONTENT-DIGEST-v2\n"
                          "count\t10\n"
                          "filter\tDate filter: Mar 5, 2024 \u2013 Mar 6, 2024 \u2014 messages outside this "
                          "range are not included\n"
                          "images\ttrue\n") +
        ms(0) + QString::fromUtf8("\tin\t\tHi there \U0001F44B\t\t\n") + ms(1) +
        "\tout\t\tEdited text\t (edited 2024-03-05 09:20:00)\tOriginal: \"First try\"\n" + ms(2) +
        QString::fromUtf8("\tin\t\tThird version\t (edited 2024-03-05 10:30:00)\tEarlier versions: "
                          "\"One\" \u2192 \"Two\"\n") +
        ms(3) + "\tout\t\t[Message unsent at 2024-03-05 11:01:00]\t (edited 2024-03-05 11:00:30)\t\n" +
        ms(4) + "\tin\t\tLook at this [Shared link: https://example.com/a?b=1&c=2]\t\t\n" + ms(5) +
        "\tout\t\t[Shared link: URL not recoverable from payload XYZ.pluginPayloadAttachment]\t\t\n" + ms(6) +
        "\tin\t\tHere is the scan [File: scan.pdf]\t\t\n" + ms(7) +
        "\tout\t\tTab\\there\\r\\nCR LF and back\\\\slash, \"quoted\" <b>bold</b>\t\t\n" + ms(8) +
        "\tin\t\t[File: IMG_2.png]\t\t\n" + ms(9) + "\tin\t\t[no content]\t\t\n" +
        QString::fromUtf8(
            "attachments\tAttachments in this export: 5 \u2014 2 read by the app; 1 not on this computer; "
            "1 not read yet; 1 a kind the app does not read.\n") +
        "attachment\t7\tscan.pdf\tindexed\tpdfOcr\tLine one\\nLine two\\nLine three\\n\n" +
        "attachment\t7\tIMG_1.jpeg\tindexed\timageOcr\tPhoto words\n" +
        "attachment\t7\tgone.docx\tmissing\t\t\n" +
        "attachment\t5\tABC.pluginPayloadAttachment\tunsupported\t\t\n" +
        "attachment\t9\tIMG_2.png\tpending\t\t\n";
    // Compared as std::string, because gtest then prints a mismatch as readable lines.
    EXPECT_EQ(ExportContentDigest::canonicalForm(r.messages, r.texts, r.dateTo, r.dateFrom).toStdString(),
              expected.toStdString());
}

TEST_F(ExportContentDigestTest, GroupSendersOrderAndReadingStateChangeIt)
{
    const QList<Message> messages{
        {.rowid = 1, .text = "a", .date = fx::at(5, 1, 0), .senderName = "Cy", .senderHandle = "cy@x"},
        {.rowid = 2, .text = "b", .isFromMe = true, .date = fx::at(5, 2, 0)},
    };
    // The sender field takes the handle, not the name "Cy".
    EXPECT_TRUE(ExportContentDigest::canonicalForm(messages, {}, {}, {}).contains("\tin\tcy@x\ta\t"));
    const QString oldestFirst = ExportContentDigest::of(messages, {}, {}, {});
    EXPECT_NE(oldestFirst, ExportContentDigest::of({messages.at(1), messages.at(0)}, {}, {}, {}));

    // The two lists differ in state, text and source together, as a file does before and after it
    // is read.
    const auto pending = ExportAttachmentTexts::of({{1, "/a/s.pdf", IndexState::pending, {}, {}}});
    const auto read = ExportAttachmentTexts::of(
        {{1, "/a/s.pdf", IndexState::indexed, "x", AttachmentTextSource::pdfTextLayer}});
    EXPECT_NE(ExportContentDigest::of(messages, pending, {}, {}),
              ExportContentDigest::of(messages, read, {}, {}));
    // An attachment that has no text yet still counts: its row alone makes the digest differ.
    EXPECT_NE(ExportContentDigest::of(messages, pending, {}, {}), oldestFirst);
}

} // namespace
