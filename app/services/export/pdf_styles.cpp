#include "services/export/pdf_styles.h"

#include <QDebug>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

#include <array>

namespace {

// The system fonts with wide Unicode coverage first, then the desktop's own.
const std::array<const char *, 5> kFontFiles = {
    "/System/Library/Fonts/Supplemental/Arial Unicode.ttf",
    "/System/Library/Fonts/Supplemental/Tahoma.ttf",
    "/System/Library/Fonts/SFNS.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
};

QString registerFirstFont()
{
    for (const char *file : kFontFiles) {
        const QString path = QString::fromUtf8(file);
        if (!QFileInfo::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qDebug().noquote() << "PDF: failed to load font " + path + ": not a usable TrueType font";
            continue;
        }
        qDebug().noquote() << "PDF: loaded Unicode font from " + path;
        return families.first();
    }
    return {};
}

QTextCharFormat style(const QString &family, double points, QFont::Weight weight, bool italic, double grey)
{
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPointSizeF(points);
    font.setWeight(weight);
    font.setItalic(italic);
    // Unhinted outlines keep the advances the PDF reader will use.
    font.setHintingPreference(QFont::PreferNoHinting);
    // A letter spacing, even of 100 %, turns ligatures off where a script does not
    // need them, so "fi" is copied out of the document as two letters.
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(QColor::fromRgbF(grey, grey, grey));
    return format;
}

} // namespace

PdfStyles PdfStyles::withFamily(const QString &family)
{
    return {
        .messageText = style(family, 8, QFont::Normal, false, 0),
        .heading = style(family, 7, QFont::Bold, false, 0),
        .title = style(family, 14, QFont::Bold, false, 0),
        .metadata = style(family, 8, QFont::Normal, false, 0.380),
        .footer = style(family, 7, QFont::Normal, false, 0.620),
        .laterHeader = style(family, 8, QFont::Normal, false, 0.459),
        .placeholder = style(family, 8, QFont::Normal, true, 0),
    };
}

QString PdfStyles::loadFontFamily()
{
    static const QString family = registerFirstFont();
    return family;
}
