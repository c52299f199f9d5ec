#pragma once

#include <QHash>
#include <QImage>
#include <QString>

class QTextCharFormat;
class QTextCursor;

// Emoji cluster → its decoded picture.
using PdfEmojiPictures = QHash<QString, QImage>;

// Text for the PDF with emoji as inline pictures matched to the font's size; an
// emoji without a picture is written as its code points, "[U+1F600]".
class PdfEmojiText {
public:
    // Appends the text at the cursor in the given style. The document gets the
    // pictures it uses as image resources.
    static void build(QTextCursor &cursor, const QString &text, const PdfEmojiPictures &pictures,
                      const QTextCharFormat &style);
    static QString codePointText(const QString &cluster);
};
