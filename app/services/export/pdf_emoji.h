#pragma once

#include <QList>
#include <QString>

// One piece of a text drawn into a PDF: plain text (one or more grapheme clusters
// that are not emoji) or a single emoji cluster, drawn as a picture.
struct PdfRun {
    enum class Kind { text, emoji };
    Kind kind = Kind::text;
    QString text;

    static PdfRun textRun(QString text) { return {Kind::text, std::move(text)}; }
    static PdfRun emojiRun(QString cluster) { return {Kind::emoji, std::move(cluster)}; }

    // "TextRun(N chars)" in UTF-16 code units, "EmojiRun(N codepoints)".
    QString debugText() const;

    friend bool operator==(const PdfRun &, const PdfRun &) = default;
};

// Where the emoji are in a text, cluster by cluster (extended grapheme clusters, ICU).
// Safe on any thread.
class PdfEmoji {
public:
    static QList<PdfRun> segment(const QString &text);
    // A cluster holding a joiner, keycap, VS16, regional indicator or skin tone, or a
    // character shown as emoji by default.
    static bool isEmojiCluster(const QString &cluster);
    // False when no character of the text can take part in an emoji (all below the
    // joiner), as for most message texts.
    static bool mayHoldEmoji(const QString &text);
};
