import QtQuick
import QtQuick.Controls
import Larkvault

// The reactions standing on a bubble: one chip per emoji with how many gave it; who did
// is in its tooltip and accessible name.
Row {
    id: reactions
    required property var chips

    objectName: UiKeys.bubbleReactions
    spacing: Theme.spacingSmall

    Repeater {
        model: reactions.chips
        delegate: Rectangle {
            id: chip
            required property var modelData

            objectName: UiKeys.bubbleReaction(modelData.symbol)
            implicitWidth: chipText.implicitWidth + 2 * Theme.spacing
            implicitHeight: chipText.implicitHeight + Theme.spacingSmall
            radius: height / 2
            color: Theme.neutralContainer
            border.width: 1
            border.color: Theme.surface

            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.accessibleName
            ToolTip.text: modelData.people
            ToolTip.visible: hover.hovered
            ToolTip.delay: 400

            HoverHandler {
                id: hover
            }
            Label {
                id: chipText
                anchors.centerIn: parent
                text: chip.modelData.count > 1 ? chip.modelData.symbol + " " + chip.modelData.count
                                               : chip.modelData.symbol
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontBody
            }
        }
    }
}
