#pragma once

#include <QFuture>
#include <QString>

// The desktop's counterparts of the tools the application hands files and addresses
// to: opening with the default application, revealing in the file manager, and the
// processor architecture.
class DesktopTools {
public:
    // Opens a file, folder or URL with its default application (xdg-open).
    // True when it was handed over (exit code 0).
    static QFuture<bool> open(const QString &target);

    // Shows a file selected in the file manager; falls back to opening its folder.
    static QFuture<bool> reveal(const QString &path);

    // The processor architecture name, as `uname -m` prints it.
    static QString machineArchitecture();
};
