import QtQuick
import QtQuick.Controls
import Larkvault

// The filled button of the accent colour, for a screen's main action. Enter presses
// it like Space.
Button {
    id: button
    icon.color: Theme.textOnPrimary
    palette.buttonText: Theme.textOnPrimary
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    background: Rectangle {
        implicitHeight: Theme.buttonHeight
        radius: Theme.radius
        color: button.down ? Qt.darker(Theme.primary, 1.15) : Theme.primary
        border.color: button.visualFocus ? Theme.text : Theme.primary
    }
}
