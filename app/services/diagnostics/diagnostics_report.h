#pragma once

#include <QString>
#include <QStringList>

// The facts at the top of a problem report.
struct DiagnosticsEnvironment {
    QString version;      // AppInfo's full version text
    QString system;       // the operating system's pretty name
    QString architecture; // the machine's processor architecture, or "unknown"
    bool libraryAccess = false;

    // Gathered anew each time: the library access is a test-open of databasePath.
    static DiagnosticsEnvironment gather(const QString &databasePath);
    // uname(2)'s machine field, or "unknown".
    static QString machineArchitecture();
};

// The plain-text problem report a user copies and pastes into an e-mail. It holds no
// message text, names or numbers: the log lines are redacted when they are written.
class DiagnosticsReport {
public:
    static QString build(const QStringList &logLines, const DiagnosticsEnvironment &environment,
                         const QString &description);
    // build() with the diagnostics log's current lines.
    static QString current(const DiagnosticsEnvironment &environment, const QString &description);
};
