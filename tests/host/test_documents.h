#pragma once

// Pictures and PDFs with known text, made by the tests themselves.
#include "encodable_value.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &texts, std::ostream *out)
{
    *out << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

// Dark text lines on the given background, in a large clear font.
QImage textImage(const QStringList &lines, QSize size, int pixelSize = 64,
                 QColor background = Qt::white);

// Saves a JPEG that records the given EXIF orientation (1-8).
bool writeJpegWithOrientation(const QImage &stored, const QString &path, int orientation);

// A letter-sized PDF, one entry per page: text is written as text, and a page
// starting with "image:" holds only a picture of the rest.
bool writePdf(const QString &path, const QStringList &pages);

// Encrypts a PDF with a user password by running qpdf.
bool lockPdf(const QString &in, const QString &out);

// The recognised lines of a recognition result, joined by spaces, lower case.
QString recognisedText(const embedding::EncodableValue &result);

// The words of sentence that the text does not contain, compared case-insensitively.
QStringList missingWords(const QString &text, const QString &sentence);
