import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The attachment index's status under the search field; takes no space while hidden.
RowLayout {
    id: statusLine
    objectName: UiKeys.attachmentIndexStatus
    required property AttachmentIndexProvider index
    readonly property string line: index ? index.line : "hidden"
    readonly property string text: index ? index.text : ""

    signal details()

    visible: line !== "hidden"
    spacing: Theme.spacingSmall

    Label {
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacing + 4
        Layout.topMargin: Theme.spacingSmall
        Layout.bottomMargin: Theme.spacingSmall
        text: statusLine.text
        color: Theme.secondaryText
        font.pixelSize: Theme.fontCaption
        wrapMode: Text.Wrap
    }
    Button {
        objectName: UiKeys.attachmentIndexDetails
        visible: statusLine.line === "failures"
        flat: true
        text: "Details"
        font.pixelSize: Theme.fontCaption
        onClicked: statusLine.details()
    }
    ToolButton {
        objectName: UiKeys.attachmentIndexClose
        Layout.rightMargin: Theme.spacingSmall
        visible: ["finished", "failures", "error"].includes(statusLine.line)
        icon.name: "window-close"
        icon.width: 14
        icon.height: 14
        icon.color: Theme.mutedText
        ToolTip.visible: hovered
        ToolTip.text: "Close"
        onClicked: statusLine.index.close()
    }
}
