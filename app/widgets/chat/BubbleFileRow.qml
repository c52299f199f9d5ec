import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// An attachment shown by its description: an icon by kind and the label in italics.
RowLayout {
    id: fileRow
    required property string label
    required property string iconName
    required property bool isSent

    objectName: UiKeys.bubbleFileRow
    spacing: Theme.spacingSmall + 2

    IconLabel {
        Layout.alignment: Qt.AlignTop
        icon.name: fileRow.iconName
        icon.width: Theme.iconSize
        icon.height: Theme.iconSize
        icon.color: labelText.color
        display: AbstractButton.IconOnly
    }
    Label {
        id: labelText
        Layout.fillWidth: true
        text: fileRow.label
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.italic: true
        font.pixelSize: Theme.bubbleFont
        color: fileRow.isSent ? Theme.sentBubbleSecondaryText : Theme.secondaryText
    }
}
