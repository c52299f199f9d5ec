#pragma once

#include <QIODevice>
#include <QString>

#include <optional>

// The length of a voice message's recording, a Core Audio file ("caff"): from the
// frames its packet table counts, else from its data size and fixed packet layout.
namespace VoiceDuration {

// Whole seconds, rounded; absent when the bytes are not such a file or say too little.
std::optional<int> ofCaf(QIODevice &file);
// The same for a file; absent when it cannot be opened.
std::optional<int> ofFile(const QString &path);

} // namespace VoiceDuration
