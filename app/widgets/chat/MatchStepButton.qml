import QtQuick
import QtQuick.Controls
import Larkvault

// A small arrow button of the match bar, its tooltip naming its shortcut.
ToolButton {
    id: button
    required property string tip

    implicitWidth: Theme.iconButtonSize
    implicitHeight: Theme.iconButtonSize
    display: AbstractButton.IconOnly
    text: tip
    icon.width: Theme.iconSize
    icon.height: Theme.iconSize
    icon.color: enabled ? Theme.secondaryText : Theme.faintText
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    ToolTip.visible: hovered || visualFocus
    ToolTip.text: tip
    Accessible.name: tip
    background: Rectangle {
        radius: Theme.radiusSmall
        color: Theme.neutralContainer
        visible: button.hovered || button.down || button.visualFocus
    }
}
