#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The File menu's "Open Recent" list. It is read again each time the menu opens and
// changes (and notifies) only when the list differs. UI thread.
class RecentExportsMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    Q_PROPERTY(QStringList paths READ paths NOTIFY changed)
    Q_PROPERTY(QStringList labels READ labels NOTIFY changed)
public:
    explicit RecentExportsMenu(QObject *parent = nullptr);

    // When the File menu opens.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void open(const QString &path) const;
    Q_INVOKABLE void openExportFolder() const;

    const QStringList &paths() const { return m_paths; }
    QStringList labels() const;
    // The part after the last "/", or the whole path without one.
    static QString labelFor(const QString &path);

signals:
    void changed();

private:
    QStringList m_paths;
};
