#pragma once

// Where exports of a test go: the recent-exports list under a temporary data folder,
// the diagnostics log in memory, dates in US English; all put back when it goes.

#include "services/diagnostics/diagnostics_log.h"
#include "services/export/export_location.h"

#include <QLocale>
#include <QTemporaryDir>

class ExportTestPlace {
public:
    ExportTestPlace() : m_savedData(qgetenv("XDG_DATA_HOME"))
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        ExportLocation::forgetRemembered();
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
    }
    ~ExportTestPlace()
    {
        qputenv("XDG_DATA_HOME", m_savedData);
        ExportLocation::forgetRemembered();
        DiagnosticsLog::reset();
        QLocale::setDefault(QLocale::c());
    }
    ExportTestPlace(const ExportTestPlace &) = delete;
    ExportTestPlace &operator=(const ExportTestPlace &) = delete;

    QTemporaryDir folder; // the data folder, and a place to save into
private:
    QByteArray m_savedData;
};
