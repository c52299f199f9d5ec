#pragma once

#include <QString>

namespace embedding {

// Where Larkvault keeps its own files. Both deliverables use these so that the
// host's grants and the library's index, exports list and log agree on places.
struct AppFolders {
    // $XDG_DATA_HOME/Larkvault, default ~/.local/share/Larkvault.
    static QString dataDir();
    // $XDG_STATE_HOME/Larkvault, default ~/.local/state/Larkvault.
    static QString logDir();
    // $XDG_CACHE_HOME/Larkvault, default ~/.cache/Larkvault: copies made again at will.
    static QString cacheDir();
};

} // namespace embedding
