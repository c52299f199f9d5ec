#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace files {

// A QuickTime movie whose frames are JPEG pictures (Motion JPEG), one chunk, fixed rate.
bool writeQuickTimeMovie(const QString &path, const QList<QImage> &frames, int framesPerSecond);

// A Core Audio file of 16-bit mono PCM: a tone that rises and fades, like a short voice note.
bool writeCafAudio(const QString &path, double seconds, double frequency);

} // namespace files
