#include "shell/problem_report.h"

#include "services/diagnostics/diagnostics_log.h"
#include "services/diagnostics/diagnostics_report.h"

#include <QClipboard>
#include <QGuiApplication>

ProblemReport::ProblemReport(QObject *parent) : QObject(parent)
{
    rebuild();
}

void ProblemReport::setDatabasePath(const QString &path)
{
    if (path == m_databasePath)
        return;
    m_databasePath = path;
    rebuild();
}

void ProblemReport::setDescription(const QString &description)
{
    if (description == m_description)
        return;
    m_description = description;
    rebuild();
}

void ProblemReport::copy()
{
    rebuild();
    QGuiApplication::clipboard()->setText(m_text);
    if (!m_copied) {
        m_copied = true;
        emit copiedChanged();
    }
    DiagnosticsLog::event(QStringLiteral("report.copied"));
    // The copy shows in the report at once.
    rebuild();
}

void ProblemReport::rebuild()
{
    m_text = DiagnosticsReport::current(DiagnosticsEnvironment::gather(m_databasePath), m_description);
    emit textChanged();
}
