#include "shell/recent_exports_menu.h"

#include "services/export/export_location.h"

RecentExportsMenu::RecentExportsMenu(QObject *parent)
    : QObject(parent), m_paths(ExportLocation::recentExports())
{
}

void RecentExportsMenu::refresh()
{
    QStringList paths = ExportLocation::recentExports();
    if (paths == m_paths)
        return;
    m_paths = std::move(paths);
    emit changed();
}

void RecentExportsMenu::open(const QString &path) const
{
    ExportLocation::openExport(path);
}

void RecentExportsMenu::openExportFolder() const
{
    ExportLocation::openExportFolder();
}

QStringList RecentExportsMenu::labels() const
{
    QStringList labels;
    for (const QString &path : m_paths)
        labels.append(labelFor(path));
    return labels;
}

QString RecentExportsMenu::labelFor(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}
