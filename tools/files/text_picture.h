#pragma once

#include <QImage>
#include <QStringList>

namespace files {

// Pictures that carry known lines of text, large and dark enough for text recognition
// and for a person to read. variant picks colours and tilt, so pictures differ.
QImage renderPhoto(const QStringList &lines, quint64 variant); // a paper card in a scene
QImage renderScreenshot(const QStringList &lines, quint64 variant);
QImage renderScannedPage(const QStringList &lines, quint64 variant); // A4 at 150 dpi
QImage renderVideoFrame(const QString &caption, int frame, int frameCount);

} // namespace files
