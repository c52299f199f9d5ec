import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// A file the index could not read: its name, where it was sent and its folder; the
// group's heading above the first of a group. Clicking it opens its newest message.
ColumnLayout {
    id: row
    required property int index
    required property string heading
    required property string explanation
    required property string name
    required property bool canReveal
    required property var sentLines
    required property string folder
    required property bool openable

    signal revealClicked()
    signal rowClicked()

    spacing: 2

    Label {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacingLarge
        visible: row.heading !== ""
        text: row.heading
        font.bold: true
        font.pixelSize: Theme.fontBody
    }
    Label {
        Layout.fillWidth: true
        Layout.bottomMargin: Theme.spacingSmall
        visible: row.explanation !== ""
        text: row.explanation
        wrapMode: Text.Wrap
        color: Theme.secondaryText
        font.pixelSize: Theme.fontSmall
    }
    ItemDelegate {
        id: file
        objectName: UiKeys.attachmentIndexFile
        Layout.fillWidth: true
        padding: Theme.spacingSmall
        hoverEnabled: row.openable
        onClicked: if (row.openable) row.rowClicked()
        background: Rectangle {
            radius: Theme.radiusSmall
            color: file.hovered && row.openable ? Theme.neutralContainer : "transparent"
        }
        contentItem: ColumnLayout {
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: row.name
                    font.weight: Font.Medium
                    font.pixelSize: Theme.fontBody
                    elide: Text.ElideMiddle
                }
                Button {
                    objectName: UiKeys.attachmentIndexReveal
                    visible: row.canReveal
                    flat: true
                    text: "Show in Folder"
                    icon.name: "document-open-folder"
                    font.pixelSize: Theme.fontSmall
                    onClicked: row.revealClicked()
                }
            }
            Repeater {
                model: row.sentLines
                Label {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    wrapMode: Text.Wrap
                    color: Theme.secondaryText
                    font.pixelSize: Theme.fontSmall
                }
            }
            TextEdit {
                Layout.fillWidth: true
                visible: row.folder !== ""
                text: row.folder
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                color: Theme.secondaryText
                font.pixelSize: Theme.fontSmall
            }
        }
    }
}
