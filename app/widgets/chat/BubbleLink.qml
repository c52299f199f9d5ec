import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// A shared web link: its address, or "Shared link" while none is known.
RowLayout {
    id: link
    required property var url
    required property bool isSent

    readonly property bool known: link.url !== null && link.url !== undefined && link.url !== ""

    objectName: UiKeys.bubbleLink
    spacing: Theme.spacingSmall + 2

    IconLabel {
        Layout.alignment: Qt.AlignTop
        icon.name: "insert-link"
        icon.width: Theme.iconSize
        icon.height: Theme.iconSize
        icon.color: address.color
        display: AbstractButton.IconOnly
    }
    Label {
        id: address
        Layout.fillWidth: true
        text: link.known ? link.url : "Shared link"
        textFormat: Text.PlainText
        font.italic: !link.known
        font.underline: link.known
        font.pixelSize: Theme.bubbleFont
        wrapMode: Text.WrapAnywhere
        color: link.isSent ? Theme.sentBubbleSecondaryText : Theme.secondaryText
    }
}
