#include "export_save_dialog.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

ExportSaveDialog::~ExportSaveDialog()
{
    // A dialog that goes away unanswered counts as cancelled.
    if (m_pending) {
        m_pending->addResult(std::optional<QString>());
        m_pending->finish();
    }
}

SaveDialog ExportSaveDialog::asker()
{
    return [self = QPointer<ExportSaveDialog>(this)](const QString &suggestedName,
                                                     const std::optional<QString> &folder,
                                                     const QList<FileTypeGroup> &groups) {
        if (!self)
            return QtFuture::makeReadyFuture(std::optional<QString>());
        return self->ask(suggestedName, folder, groups);
    };
}

QFuture<std::optional<QString>> ExportSaveDialog::ask(const QString &suggestedName,
                                                      const std::optional<QString> &folder,
                                                      const QList<FileTypeGroup> &groups)
{
    if (m_pending)
        answer(std::nullopt);
    m_pending = std::make_unique<QPromise<std::optional<QString>>>();
    m_pending->start();
    m_suggestedName = suggestedName;
    // Where the last export went, so a series of exports lands together.
    const std::optional<QString> last = ExportLocation::lastExport();
    m_folder = last ? QFileInfo(*last).absolutePath() : folder.value_or(QString());
    m_nameFilters.clear();
    for (const FileTypeGroup &group : groups) {
        QStringList patterns;
        for (const QString &extension : group.extensions)
            patterns.append(QStringLiteral("*.") + extension);
        m_nameFilters.append(group.label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                             QLatin1Char(')'));
    }
    QFuture<std::optional<QString>> chosen = m_pending->future();
    emit changed();
    emit requested();
    return chosen;
}

QUrl ExportSaveDialog::folderUrl() const
{
    return m_folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_folder);
}

QUrl ExportSaveDialog::suggestedFileUrl() const
{
    return m_folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_folder + QLatin1Char('/') + m_suggestedName);
}

void ExportSaveDialog::accept(const QString &chosen)
{
    const QUrl url(chosen);
    answer(url.isLocalFile() ? url.toLocalFile() : chosen);
}

void ExportSaveDialog::reject()
{
    answer(std::nullopt);
}

void ExportSaveDialog::answer(const std::optional<QString> &path)
{
    if (!m_pending)
        return;
    const auto pending = std::move(m_pending);
    pending->addResult(path);
    pending->finish();
    emit changed();
}
