#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace files {

// One page: its lines, either as a real text layer or only as a picture of the lines
// (a scan, which has no text layer).
struct PdfPage {
    QStringList lines;
    bool scanned = false;
};

bool writePdf(const QString &path, const QList<PdfPage> &pages, const QString &title);

// Copies a PDF into one that needs a user password to open (qpdf, AES-256).
// Answers an error text, empty on success.
QString lockPdf(const QString &source, const QString &target, const QString &userPassword);

} // namespace files
