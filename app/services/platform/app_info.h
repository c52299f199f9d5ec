#pragma once

#include <QString>

// The application's version and build number, as set by the build.
class AppInfo {
public:
    static void load();
    static QString version();
    static QString buildNumber();
    // Version, then " (" + build number + ")" when there is a build number.
    static QString full();

    // For tests: replaces the values load() would read.
    static void set(const QString &version, const QString &buildNumber);
};
