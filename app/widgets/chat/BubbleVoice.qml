import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// A voice message: a play sign and its label. It plays in the desktop's player, by click
// (the bubble's attachment gesture), Enter or Space.
RowLayout {
    id: voice
    required property string label
    required property bool isSent

    signal playRequested()

    objectName: UiKeys.bubbleVoice
    spacing: Theme.spacingSmall + 2
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: voice.playRequested()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            voice.playRequested()
            event.accepted = true
        }
    }

    IconLabel {
        icon.name: "media-playback-start"
        icon.width: Theme.iconMedium
        icon.height: Theme.iconMedium
        icon.color: caption.color
        display: AbstractButton.IconOnly
    }
    Label {
        id: caption
        text: voice.label
        textFormat: Text.PlainText
        font.pixelSize: Theme.bubbleFont
        font.underline: voice.activeFocus
        color: voice.isSent ? Theme.sentBubbleText : Theme.receivedBubbleText
    }
}
