import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Larkvault

// Help › About Larkvault: the name, version and build number.
Dialog {
    id: dialog
    objectName: UiKeys.aboutDialog
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    title: "About Larkvault"
    padding: Theme.spacingLarge
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    ColumnLayout {
        spacing: Theme.spacing
        focus: true
        Keys.onReturnPressed: dialog.close()
        Keys.onEnterPressed: dialog.close()

        IconLabel {
            Layout.alignment: Qt.AlignHCenter
            icon.name: "view-conversation-balloon"
            icon.width: Theme.dialogIcon
            icon.height: Theme.dialogIcon
            icon.color: Theme.primary
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Larkvault"
            font.pixelSize: Theme.headingFont
            font.weight: Font.DemiBold
        }
        Label {
            objectName: UiKeys.aboutVersion
            Layout.alignment: Qt.AlignHCenter
            text: AppInfo.buildNumber === "" ? "Version " + AppInfo.version
                                              : "Version " + AppInfo.version + " (build " + AppInfo.buildNumber + ")"
            color: Theme.secondaryText
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "View, search, and export your iMessage & SMS conversations"
            color: Theme.secondaryText
            font.pixelSize: Theme.fontSmall
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: UiKeys.aboutCloseButton
            text: "Close"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
