/*
 * Inserts text at a cursor, run by run, with each emoji cluster as an inline image where a picture
 * is at hand and as bracketed code points otherwise.
 */
#include "services/export/pdf_emoji_text.h"

#include "services/export/pdf_emoji.h"

#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace {

constexpr double kEmojiHeightPerPoint = 1.15;

QUrl resourceName(const QString &cluster)
{
    // Thumbs up with a medium skin tone gives "lvt-emoji:1f44d-1f3fd-". A repeated cluster gets
    // the same name, hence the same resource.
    QString name = QStringLiteral("lvt-emoji:");
    for (const char32_t c : cluster.toUcs4())
        name += QString::number(c, 16) + QLatin1Char('-');
    return QUrl(name);
}

} // namespace

void PdfEmojiText::build(QTextCursor &cursor, const QString &text, const PdfEmojiPictures &pictures,
                         const QTextCharFormat &style)
{
    // Needs a font sized in points: pointSizeF() is -1 for one sized in pixels.
    const double height = style.font().pointSizeF() * kEmojiHeightPerPoint;
    for (const PdfRun &run : PdfEmoji::segment(text)) {
        const auto picture = run.kind == PdfRun::Kind::emoji ? pictures.constFind(run.text) : pictures.cend();
        if (run.kind == PdfRun::Kind::text) {
            cursor.insertText(run.text, style);
        } else if (picture == pictures.cend() || picture->isNull()) {
            cursor.insertText(codePointText(run.text), style);
        } else {
            const QUrl name = resourceName(run.text);
            cursor.document()->addResource(QTextDocument::ImageResource, name, *picture);
            QTextImageFormat image;
            // Must match the name the resource was added under, or the document finds no picture.
            image.setName(name.toString());
            image.setHeight(height);
            // Keeps the proportions: at 10 points, a 64 x 32 picture is 11.5 high and 23 wide.
            image.setWidth(height * picture->width() / std::max(1, picture->height()));
            image.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            cursor.insertImage(image);
        }
    }
}

QString PdfEmojiText::codePointText(const QString &cluster)
{
    QStringList codePoints;
    // Padded to four digits, so the keycap of 1 reads "[U+0031 U+FE0F U+20E3]".
    for (const char32_t c : cluster.toUcs4())
        codePoints.append(QStringLiteral("U+") +
                          QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    return QLatin1Char('[') + codePoints.join(QLatin1Char(' ')) + QLatin1Char(']');
}
