import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// A message an app sent: the app's name over its caption. Handwriting and Digital Touch
// have nothing readable, so their card holds the name alone.
ColumnLayout {
    id: card
    required property var app
    required property bool isSent

    objectName: UiKeys.bubbleAppCard
    spacing: 2
    Accessible.role: Accessible.StaticText
    Accessible.name: app.accessibleName

    RowLayout {
        spacing: Theme.spacingSmall + 2
        IconLabel {
            icon.name: card.app.isPlaceholder ? "draw-freehand" : "application-x-executable"
            icon.width: Theme.iconSize
            icon.height: Theme.iconSize
            icon.color: name.color
            display: AbstractButton.IconOnly
        }
        Label {
            id: name
            text: card.app.appName
            textFormat: Text.PlainText
            font.bold: !card.app.isPlaceholder
            font.italic: card.app.isPlaceholder
            font.pixelSize: Theme.fontSmall
            color: card.isSent ? Theme.sentBubbleSecondaryText : Theme.secondaryText
        }
    }
    Label {
        Layout.fillWidth: true
        visible: text !== ""
        text: card.app.caption
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bubbleFont
        color: card.isSent ? Theme.sentBubbleText : Theme.receivedBubbleText
    }
}
