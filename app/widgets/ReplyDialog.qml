import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// Asks before handing the open conversation over to the desktop's messaging application.
Dialog {
    id: dialog
    objectName: UiKeys.replyInMessagesDialog
    title: HandOff.title
    modal: true
    anchors.centerIn: parent
    contentWidth: Theme.replyDialogTextWidth
    focus: true
    closePolicy: Popup.CloseOnEscape

    Connections {
        target: HandOff
        function onConfirmationRequested() { dialog.open() }
    }
    onOpened: confirm.forceActiveFocus()
    onAccepted: HandOff.handOff()

    Label {
        width: parent.width
        text: HandOff.message
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontBody
    }

    footer: DialogButtonBox {
        Button {
            objectName: UiKeys.replyInMessagesCancelButton
            text: "Cancel"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            id: confirm
            objectName: UiKeys.replyInMessagesConfirmButton
            text: HandOff.confirmText
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            Keys.onReturnPressed: dialog.accept()
            Keys.onEnterPressed: dialog.accept()
        }
    }
}
