import QtQuick
import QtQuick.Dialogs
import Larkvault

// The desktop's save dialog, asked by an export run through the save-dialog holder and
// answered back to it. It opens in the folder the holder names (the export folder).
FileDialog {
    id: dialog
    required property ExportSaveDialog saveDialog

    fileMode: FileDialog.SaveFile
    title: "Export"
    currentFolder: saveDialog.folderUrl
    selectedFile: saveDialog.suggestedFileUrl
    nameFilters: saveDialog.nameFilters
    onAccepted: saveDialog.accept(selectedFile.toString())
    onRejected: saveDialog.reject()

    Connections {
        target: dialog.saveDialog
        function onRequested() {
            if (dialog.saveDialog.isOpen)
                dialog.open()
        }
        function onChanged() {
            // Answered elsewhere (or replaced): this dialog has nothing left to ask.
            if (!dialog.saveDialog.isOpen)
                dialog.close()
        }
    }
}
