#include "folder_dialog.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QWindow>

void pickFolderWithDialog(const FolderRequest &request, FolderAnswer answer)
{
    auto *dialog = new QFileDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    // Read-only: the dialog offers no new folder, renaming or deleting.
    dialog->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    dialog->setFilter(dialog->filter() | QDir::Hidden);
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    if (!request.message.isEmpty())
        dialog->setWindowTitle(request.message);
    if (!request.startAt.isEmpty())
        dialog->setDirectory(request.startAt);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (QWindow *parent = QGuiApplication::focusWindow()) {
        dialog->winId(); // creates the native window so that it can be placed over the parent
        dialog->windowHandle()->setTransientParent(parent);
    }
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            answer(chosen.first());
        else
            answer(std::nullopt);
    });
    dialog->show();
}
