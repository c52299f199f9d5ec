import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Larkvault

// Where a finished export was saved and the SHA-256 digest of the written file, with
// the file opened or shown in its folder from here. Enter opens it, Escape closes.
Dialog {
    id: dialog
    objectName: UiKeys.exportResultDialog
    required property ExportOutcome outcome

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Theme.exportDialogWidth
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: Theme.spacingLarge
    onOpened: openButton.forceActiveFocus()
    onClosed: {
        if (outcome.kind === "saved")
            outcome.dismiss()
    }

    Connections {
        target: dialog.outcome
        function onChanged() {
            if (dialog.outcome.kind === "saved")
                dialog.open()
            else
                dialog.close()
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: Theme.spacing

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingMedium
            IconLabel {
                Layout.alignment: Qt.AlignTop
                icon.name: "document-save"
                icon.width: Theme.iconLarge
                icon.height: Theme.iconLarge
                icon.color: Theme.successBorder
            }
            Label {
                objectName: UiKeys.exportResultPath
                Layout.fillWidth: true
                text: dialog.outcome.savedText
                wrapMode: Text.WrapAnywhere
                font.pixelSize: Theme.headingFont
            }
        }
        Label {
            visible: dialog.outcome.digest !== ""
            text: "SHA-256"
            color: Theme.secondaryText
            font.pixelSize: Theme.captionFont
            font.weight: Font.DemiBold
        }
        TextEdit {
            objectName: UiKeys.exportResultDigest
            Layout.fillWidth: true
            visible: dialog.outcome.digest !== ""
            text: dialog.outcome.digest
            readOnly: true
            selectByMouse: true
            activeFocusOnTab: false
            wrapMode: TextEdit.WrapAnywhere
            color: Theme.text
            selectionColor: Theme.primary
            selectedTextColor: Theme.textOnPrimary
            font.family: Theme.monospaceFamily
            font.pixelSize: Theme.captionFont
        }
    }

    footer: Control {
        padding: Theme.spacingLarge
        topPadding: 0
        contentItem: RowLayout {
            spacing: Theme.spacing
            Item { Layout.fillWidth: true }
            Button {
                objectName: UiKeys.exportResultCloseButton
                Layout.preferredHeight: Theme.buttonHeight
                Layout.minimumWidth: Theme.exportDialogButtonWidth
                text: "Close"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: dialog.close()
            }
            Button {
                objectName: UiKeys.exportResultShowInFolderButton
                Layout.preferredHeight: Theme.buttonHeight
                Layout.minimumWidth: Theme.exportDialogButtonWidth
                text: "Show in Folder"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: {
                    dialog.outcome.showInFolder()
                    dialog.close()
                }
            }
            PrimaryButton {
                id: openButton
                objectName: UiKeys.exportResultOpenButton
                Layout.preferredHeight: Theme.buttonHeight
                Layout.minimumWidth: Theme.exportDialogButtonWidth
                text: "Open"
                onClicked: {
                    dialog.outcome.openExport()
                    dialog.close()
                }
            }
        }
    }
}
