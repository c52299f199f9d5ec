#pragma once

#include <QColor>
#include <QString>
#include <QTextCharFormat>

// The PDF's text styles and fonts. One family serves every style; the first of
// the known font files that loads is used, else the default font.
struct PdfStyles {
    QTextCharFormat messageText;
    QTextCharFormat heading;
    QTextCharFormat title;
    QTextCharFormat metadata;
    QTextCharFormat footer;
    QTextCharFormat laterHeader;
    QTextCharFormat placeholder;

    static PdfStyles withFamily(const QString &family);

    // Registers the font once per process and answers its family, or "" for the
    // default font. Call on the UI thread.
    static QString loadFontFamily();
};
