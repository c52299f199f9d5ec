#pragma once

#include "mklibrary/attachment_assets.h"

#include <QList>

namespace mklibrary {

// One attachment row of the library and how it appears on disk.
struct AttachmentSlot {
    enum class Shape {
        Present,    // the file is on disk
        Missing,    // listed, but not on disk (kept in the cloud)
        NoFilename, // the row has no file name at all
        Anonymous,  // on disk, but the row has neither MIME type nor transfer name
    };
    int asset = 0; // index into AttachmentCatalog::assets
    Shape shape = Shape::Present;
    bool forwarded = false; // carried by two messages
};

struct AttachmentCatalog {
    QList<AttachmentAsset> assets;
    QList<AttachmentSlot> rows;
};

// The attachment rows of a library with `rows` attachments. The first rows cover every
// kind and shape once; the demo's 150 rows add more of each; beyond the distinct files
// of the demo, further rows reuse those files (a shared pool at benchmark scale).
// Link previews need a GUID each, given by linkGuid(n).
AttachmentCatalog buildAttachmentCatalog(int rows, const std::function<QString(int)> &linkGuid);

} // namespace mklibrary
