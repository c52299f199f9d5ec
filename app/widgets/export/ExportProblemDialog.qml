import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// Why an export saved nothing: "Choose another folder" for a location inside the
// Messages folder, "Export Failed" with the error's text otherwise. Enter or Escape
// closes it.
Dialog {
    id: dialog
    objectName: outcome.kind === "refused" ? UiKeys.exportRefusedDialog : UiKeys.exportFailedDialog
    required property ExportOutcome outcome
    readonly property bool wanted: outcome.kind === "refused" || outcome.kind === "failed"

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Theme.exportDialogWidth
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: Theme.spacingLarge
    title: outcome.problemTitle
    onOpened: okButton.forceActiveFocus()
    header: ExportDialogTitle { text: dialog.title }
    onClosed: {
        if (wanted)
            outcome.dismiss()
    }

    Connections {
        target: dialog.outcome
        function onChanged() {
            if (dialog.wanted)
                dialog.open()
            else
                dialog.close()
        }
    }

    TextEdit {
        objectName: UiKeys.exportProblemText
        width: parent.width
        text: dialog.outcome.problemText
        readOnly: true
        selectByMouse: true
        activeFocusOnTab: false
        wrapMode: TextEdit.Wrap
        color: Theme.text
        selectionColor: Theme.primary
        selectedTextColor: Theme.textOnPrimary
        font.pixelSize: Theme.fontBody
    }

    footer: Control {
        padding: Theme.spacingLarge
        topPadding: 0
        contentItem: RowLayout {
            Item { Layout.fillWidth: true }
            PrimaryButton {
                id: okButton
                objectName: UiKeys.exportProblemOkButton
                Layout.preferredHeight: Theme.buttonHeight
                Layout.minimumWidth: Theme.exportDialogButtonWidth
                text: "OK"
                onClicked: dialog.close()
            }
        }
    }
}
