#pragma once

#include "services/export/export_location.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The save dialog of an export, asked by the export run and answered by the view
// that shows it (or by a test). One question at a time; a new one cancels the old.
class ExportSaveDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
    Q_PROPERTY(QString suggestedName READ suggestedName NOTIFY changed)
    Q_PROPERTY(QString folder READ folder NOTIFY changed)
    Q_PROPERTY(QStringList nameFilters READ nameFilters NOTIFY changed)
    // As the desktop's file dialog takes them: the folder and the suggested file in it.
    Q_PROPERTY(QUrl folderUrl READ folderUrl NOTIFY changed)
    Q_PROPERTY(QUrl suggestedFileUrl READ suggestedFileUrl NOTIFY changed)
public:
    using QObject::QObject;
    ~ExportSaveDialog() override;

    // A SaveDialog for ExportLocation::dialogChooser.
    SaveDialog asker();
    QFuture<std::optional<QString>> ask(const QString &suggestedName, const std::optional<QString> &folder,
                                        const QList<FileTypeGroup> &groups);

    // A path or a file URL.
    Q_INVOKABLE void accept(const QString &chosen);
    Q_INVOKABLE void reject();

    bool isOpen() const { return m_pending != nullptr; }
    const QString &suggestedName() const { return m_suggestedName; }
    const QString &folder() const { return m_folder; }
    const QStringList &nameFilters() const { return m_nameFilters; }
    QUrl folderUrl() const;
    QUrl suggestedFileUrl() const;

signals:
    void changed();
    // A question is waiting for accept or reject.
    void requested();

private:
    void answer(const std::optional<QString> &path);

    std::unique_ptr<QPromise<std::optional<QString>>> m_pending;
    QString m_suggestedName;
    QString m_folder;
    QStringList m_nameFilters;
};
