#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads pictures in process: Qt's image readers (with the image-format plug-ins) for
// most kinds, libheif for HEIC/HEIF. Safe on any thread.
class PictureDecoding {
public:
    // The picture upright (stored orientation applied), its longer side reduced to at
    // most maxSide pixels and never enlarged. A null image on failure, with the reason
    // in error.
    static QImage decode(const QString &path, int maxSide, QString *error);

    // The displayed size after the same reduction, read from the file's header
    // without decoding; invalid when the file is not a picture that can be read.
    static QSize probe(const QString &path, int maxSide);

    // Whether the file's header gives a size beyond what is ever decoded: more pixels
    // than Qt's image readers allocate (QImageReader::allocationLimit, four bytes a
    // pixel). Such a picture is neither shown, converted, drawn nor embedded.
    static bool tooLarge(const QString &path);

    // Transparency laid on white, for pictures drawn where JPEG would be.
    static QImage flattened(const QImage &image);
    // PNG bytes made in memory; empty on failure.
    static QByteArray toPng(const QImage &image);
};
