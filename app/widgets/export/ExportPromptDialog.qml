import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The question before a large or range-limited export. Enter exports as shown, Escape
// cancels; closing it any other way cancels too.
Dialog {
    id: dialog
    objectName: UiKeys.exportPromptDialog
    property string format
    property var prompt: ({})
    property bool answered: false
    signal chosen(string format, bool whole)
    signal declined()

    function ask(format, prompt) {
        dialog.format = format
        dialog.prompt = prompt
        dialog.answered = false
        open()
    }
    function answer(whole) {
        dialog.answered = true
        close()
        chosen(dialog.format, whole)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Theme.exportDialogWidth
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    title: prompt.title ?? ""
    padding: Theme.spacingLarge
    onOpened: proceed.forceActiveFocus()
    header: ExportDialogTitle { text: dialog.title }
    onClosed: {
        if (!answered)
            declined()
    }

    Label {
        width: parent.width
        text: dialog.prompt.body ?? ""
        wrapMode: Text.Wrap
    }

    footer: Control {
        padding: Theme.spacingLarge
        topPadding: 0
        contentItem: RowLayout {
            spacing: Theme.spacing
            Item { Layout.fillWidth: true }
            Button {
                objectName: UiKeys.exportConfirmCancelButton
                Layout.preferredHeight: Theme.buttonHeight
                Layout.minimumWidth: Theme.exportDialogButtonWidth
                text: dialog.prompt.cancelLabel ?? ""
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: dialog.close()
            }
            Button {
                objectName: UiKeys.exportConfirmWholeButton
                Layout.preferredHeight: Theme.buttonHeight
                Layout.minimumWidth: Theme.exportDialogButtonWidth
                visible: dialog.prompt.offersWhole ?? false
                text: dialog.prompt.wholeLabel ?? ""
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: dialog.answer(true)
            }
            PrimaryButton {
                id: proceed
                objectName: UiKeys.exportConfirmProceedButton
                Layout.preferredHeight: Theme.buttonHeight
                Layout.minimumWidth: Theme.exportDialogButtonWidth
                text: dialog.prompt.proceedLabel ?? ""
                onClicked: dialog.answer(false)
            }
        }
    }
}
