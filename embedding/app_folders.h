#pragma once

#include <QString>

#include <optional>

namespace embedding {

// Where Larkvault keeps its own files. Both deliverables use these so that the
// host's grants and the library's index, exports list and log agree on places.
// Every folder is absent when the user has no home folder: nothing is ever written
// at the file-system root.
struct AppFolders {
    // HOME when it names a folder other than the root, else the home folder of the
    // user's account entry (also other than the root).
    static std::optional<QString> home();
    // The home folder of the account entry of the process's real user id.
    static std::optional<QString> accountHome();
    // $XDG_DATA_HOME, default ~/.local/share.
    static std::optional<QString> dataHome();
    // dataHome()/Larkvault.
    static std::optional<QString> dataDir();
    // $XDG_STATE_HOME/Larkvault, default ~/.local/state/Larkvault.
    static std::optional<QString> logDir();
    // $XDG_CACHE_HOME/Larkvault, default ~/.cache/Larkvault: copies made again at will.
    static std::optional<QString> cacheDir();
};

} // namespace embedding
