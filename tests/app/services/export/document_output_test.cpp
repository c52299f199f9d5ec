#include "services/export/document_output.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The pieces a document is written in, as the writers append them.
struct Case {
    const char *name;
    QList<QString> pieces;
};

QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Streamed in blocks, a document's bytes are those of its whole text converted at once,
// wherever a block ends, and the blocks stay small.
TEST(DocumentOutput, StreamedBytesEqualTheWholeTextConverted)
{
    const QString wave = QString::fromUtf8("\xF0\x9F\x91\x8B"); // two UTF-16 units
    const QString filler = repeated(QStringLiteral("x"), 65535);
    const QList<Case> cases{
        {"a pair across the block's end, written a unit at a time",
         {filler, QString(wave.at(0)), QString(wave.at(1)), QStringLiteral("after")}},
        {"a pair inside one piece across the block's end", {filler, wave + QStringLiteral("after")}},
        {"many blocks of emoji and text", QList<QString>(70000, wave + QStringLiteral(" \u00e9 "))},
        {"a lone high surrogate at the very end", {filler, QString(wave.at(0))}},
        {"a lone low surrogate after a full block", {filler + QStringLiteral("y"), QString(wave.at(1))}},
        {"nothing", {}},
    };
    for (const Case &c : cases) {
        QByteArray streamed;
        qsizetype largest = 0;
        DocumentOutput out([&](QByteArrayView utf8) {
            streamed += utf8;
            largest = std::max(largest, utf8.size());
        });
        DocumentOutput kept;
        QString whole;
        for (const QString &piece : c.pieces) {
            for (DocumentOutput *o : {&out, &kept}) {
                if (piece.size() == 1)
                    *o << piece.at(0);
                else
                    *o << piece;
            }
            whole += piece;
        }
        out.finish();
        EXPECT_EQ(streamed, whole.toUtf8()) << c.name;
        EXPECT_EQ(kept.text(), whole) << c.name;
        // A block is about 64 K units of text, whatever the document's length.
        EXPECT_LT(largest, 300000) << c.name;
    }
}

TEST(DocumentOutput, AsciiGoesOutInItsPlace)
{
    QByteArray streamed;
    DocumentOutput out([&streamed](QByteArrayView utf8) { streamed += utf8; });
    DocumentOutput kept;
    for (DocumentOutput *o : {&out, &kept}) {
        *o << QStringLiteral("<img src=\"");
        o->writeAscii("data:image/png;base64,AAAA");
        *o << QStringLiteral("\">\u2014");
        o->finish();
    }
    EXPECT_EQ(streamed, QString::fromUtf8("<img src=\"data:image/png;base64,AAAA\">\u2014").toUtf8());
    EXPECT_EQ(kept.text(), QString::fromUtf8("<img src=\"data:image/png;base64,AAAA\">\u2014"));
}

} // namespace
