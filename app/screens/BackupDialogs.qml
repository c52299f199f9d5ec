import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The permission screen's dialogs for phone backups: one of several to pick, and the
// password of an encrypted one. The backup opening holds the state; these show it.
Item {
    id: dialogs
    required property BackupOpening opening

    function sync() {
        if (opening.choices.length > 0)
            choiceDialog.open()
        else
            choiceDialog.close()
        if (opening.passwordFor !== "") {
            passwordDialog.open()
        } else {
            passwordField.text = ""
            passwordDialog.close()
        }
    }

    Connections {
        target: dialogs.opening
        function onChanged() { dialogs.sync() }
    }
    // Later: a backup given at start-up is known before this item is in a window, and a
    // dialog cannot open without one.
    Component.onCompleted: Qt.callLater(sync)

    BusyIndicator {
        objectName: UiKeys.backupOpeningBusy
        anchors.centerIn: parent
        running: visible
        visible: dialogs.opening.busy && dialogs.opening.passwordFor === ""
    }

    Dialog {
        id: choiceDialog
        objectName: UiKeys.backupChoiceDialog
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(Theme.permissionColumnWidth, dialogs.width - 2 * Theme.spacingLarge)
        modal: true
        title: "Choose a Backup"
        closePolicy: Popup.CloseOnEscape
        onRejected: dialogs.opening.cancel()
        contentItem: ColumnLayout {
            spacing: Theme.spacing
            Label {
                Layout.fillWidth: true
                text: "This folder holds several iPhone backups. Which one should Larkvault open?"
                wrapMode: Text.Wrap
            }
            Repeater {
                model: dialogs.opening.choices
                // The device's name over its date and whether it is encrypted, so that a
                // long name cannot push either out of sight; read out as one line.
                delegate: Button {
                    id: choice
                    required property var modelData
                    required property int index
                    objectName: UiKeys.backupChoice(index)
                    Layout.fillWidth: true
                    leftPadding: Theme.spacingMedium
                    rightPadding: Theme.spacingMedium
                    text: modelData.deviceName + (modelData.dateText === "" ? "" : " — " + modelData.dateText)
                          + (modelData.encrypted ? " (encrypted)" : "")
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: choice.modelData.deviceName
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: [choice.modelData.dateText, choice.modelData.encrypted ? "Encrypted" : ""]
                                  .filter(part => part !== "").join(" · ")
                            color: Theme.secondaryText
                            font.pixelSize: Theme.captionFont
                            elide: Text.ElideRight
                        }
                    }
                    onClicked: dialogs.opening.choose(index)
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: UiKeys.backupChoiceCancelButton
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    Dialog {
        id: passwordDialog
        objectName: UiKeys.backupPasswordDialog
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(Theme.permissionColumnWidth, dialogs.width - 2 * Theme.spacingLarge)
        modal: true
        title: "Encrypted Backup"
        closePolicy: Popup.CloseOnEscape
        onOpened: passwordField.forceActiveFocus()
        onRejected: dialogs.opening.cancel()

        // The dialog stays open while the backup opens; it closes once the opening no
        // longer waits for a password. The text goes to the opening and is cleared here.
        function submit() {
            if (passwordField.text === "" || dialogs.opening.busy)
                return
            dialogs.opening.submitPassword(passwordField.text)
            passwordField.text = ""
        }
        contentItem: ColumnLayout {
            spacing: Theme.spacing
            Label {
                Layout.fillWidth: true
                text: "The backup of " + dialogs.opening.passwordFor
                      + " is encrypted. Enter the password it was made with."
                wrapMode: Text.Wrap
            }
            TextField {
                id: passwordField
                objectName: UiKeys.backupPasswordField
                Layout.fillWidth: true
                echoMode: TextInput.Password
                placeholderText: "Backup password"
                enabled: !dialogs.opening.busy
                onAccepted: passwordDialog.submit()
            }
            // Always laid out, so that the dialog does not jump when a problem shows.
            Label {
                objectName: UiKeys.backupPasswordProblem
                Layout.fillWidth: true
                text: dialogs.opening.busy ? "Opening the backup…" : dialogs.opening.problem
                color: dialogs.opening.busy ? Theme.secondaryText : Theme.errorText
                wrapMode: Text.Wrap
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: UiKeys.backupPasswordCancelButton
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: UiKeys.backupPasswordOpenButton
                text: "Open"
                highlighted: enabled
                enabled: passwordField.text !== "" && !dialogs.opening.busy
                onClicked: passwordDialog.submit()
            }
        }
    }
}
