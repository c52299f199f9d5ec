/*
 * Exercises chatdb::attributedBody by decoding its output with readArchivedString and by counting
 * byte patterns in the raw blob. One test varies the text around the sizes where the length prefix
 * widens, the other passes transfer names for attachment characters.
 */
#include "chatdb/typedstream_writer.h"

#include "tools/archived_string_reader.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *name;
    QString text;
    // Expected width of the length prefix: 1 for up to 127 UTF-8 bytes, 3 for 128 to 32767, 5 at
    // 32768.
    int lengthBytes;
};

QString ascii(int bytes)
{
    return QString(bytes, u'a');
}

TEST(TypedstreamWriter, LengthPrefixCountsUtf8BytesAndTheTextReadsBack)
{
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    const QList<Case> cases{
        {"empty", QString(), 1},
        {"one letter", QStringLiteral("k"), 1},
        {"127 bytes", ascii(127), 1},
        {"128 bytes", ascii(128), 3},
        {"32767 bytes", ascii(32767), 3},
        {"32768 bytes", ascii(32768), 5},
        // 40 four-byte emoji: 160 UTF-8 bytes but only 80 UTF-16 units.
        {"emoji over 127 bytes", QStringLiteral("😀").repeated(40), 3},
        {"zwj family and flags", family + QStringLiteral(" 🇩🇪 1️⃣"), 1},
        {"class names inside the text", QStringLiteral("an NSDictionary, an NSAttributedString, NSString"),
         1},
        {"line breaks", QStringLiteral("a\r\nb\nc"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray blob = chatdb::attributedBody(c.text);
        // The 13 covers two leading bytes and the 11 letters of streamtyped.
        EXPECT_TRUE(blob.startsWith(QByteArray("\x04\x0bstreamtyped", 13)));
        const auto read = readArchivedString(blob);
        // A failed ASSERT leaves the whole test, later cases included, because read is
        // dereferenced next.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->text, c.text);
        EXPECT_EQ(read->lengthBytes, c.lengthBytes);
    }
}

TEST(TypedstreamWriter, EachAttachmentCharacterGetsARunNamingItsTransfer)
{
    const QString text = QStringLiteral("\uFFFC\uFFFCtwo pictures");
    const QByteArray blob =
        chatdb::attributedBody(text, {QStringLiteral("GUID-ONE"), QStringLiteral("GUID-TWO")});

    // Both U+FFFC characters must survive in the text itself.
    ASSERT_EQ(readArchivedString(blob)->text, text);
    EXPECT_EQ(blob.count("__kIMFileTransferGUIDAttributeName"), 2);
    EXPECT_TRUE(blob.contains("GUID-ONE"));
    EXPECT_TRUE(blob.contains("GUID-TWO"));
    EXPECT_EQ(blob.count(QByteArray("\x84\x02iI", 4)), 3); // two attachment runs and the text's run
}

} // namespace
