import QtQuick
import QtQuick.Dialogs
import Larkvault

// The desktop's save dialog for whoever asks the application state's save dialog
// (a copy of an attachment, an export).
FileDialog {
    id: dialog
    required property ExportSaveDialog asker

    objectName: UiKeys.saveFileDialog
    fileMode: FileDialog.SaveFile
    currentFolder: asker.folder !== "" ? "file://" + asker.folder : ""
    selectedFile: asker.suggestedName !== "" ? currentFolder + "/" + asker.suggestedName : ""
    nameFilters: asker.nameFilters

    Connections {
        target: dialog.asker
        function onRequested() { dialog.open() }
    }
    onAccepted: asker.accept(selectedFile)
    onRejected: asker.reject()
}
