import QtQuick
import QtQuick.Controls
import Larkvault

// One export format's button: its label and icon in the format's colour on a pale tint
// of it. Enter presses it like Space.
Button {
    id: button
    property color tint

    implicitHeight: Theme.exportButtonHeight
    leftPadding: Theme.spacing
    rightPadding: Theme.spacing
    topPadding: 0
    bottomPadding: 0
    icon.width: Theme.iconSize
    icon.height: Theme.iconSize
    icon.color: tint
    palette.buttonText: tint
    palette.brightText: tint
    font.pixelSize: Theme.captionFont
    font.weight: Font.DemiBold
    opacity: enabled ? 1 : 0.4
    ToolTip.visible: hovered
    ToolTip.text: "Export this conversation as " + text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    background: Rectangle {
        radius: Theme.radius
        color: Qt.rgba(button.tint.r, button.tint.g, button.tint.b,
                       button.down ? 2 * Theme.exportButtonTint : Theme.exportButtonTint)
        border.width: button.visualFocus ? 2 : 0
        border.color: button.tint
    }
}
