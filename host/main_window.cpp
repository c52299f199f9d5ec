#include "main_window.h"

#include "app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

MainWindow::MainWindow()
{
    setTitle(QStringLiteral("Larkvault"));
    setResizeMode(QQuickView::SizeRootObjectToView);
    setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
    restoreGeometry();
}

MainWindow::~MainWindow()
{
    saveGeometry();
}

QRect MainWindow::fitToMinimum(const QRect &frame)
{
    return QRect(frame.topLeft(), QSize(std::max(frame.width(), kMinimumWidth),
                                        std::max(frame.height(), kMinimumHeight)));
}

std::optional<QString> MainWindow::geometryFile()
{
    const auto data = embedding::AppFolders::dataDir();
    if (!data)
        return std::nullopt;
    return *data + QStringLiteral("/window-geometry");
}

void MainWindow::restoreGeometry()
{
    QRect frame(100, 100, 1200, 760);
    const auto path = geometryFile();
    QFile file(path.value_or(QString()));
    if (path && file.open(QIODevice::ReadOnly)) {
        const auto parts = QString::fromUtf8(file.readAll()).split(QLatin1Char(' '));
        if (parts.size() == 4) {
            bool ok[4];
            const QRect saved(parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]),
                              parts[2].toInt(&ok[2]), parts[3].toInt(&ok[3]));
            if (ok[0] && ok[1] && ok[2] && ok[3] && saved.width() > 0 && saved.height() > 0)
                frame = saved;
        }
    }
    setGeometry(fitToMinimum(frame));
}

void MainWindow::saveGeometry() const
{
    const auto path = geometryFile();
    if (!path)
        return;
    QDir().mkpath(QFileInfo(*path).path());
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QRect g = geometry();
    file.write(QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).toUtf8());
    file.commit();
}
