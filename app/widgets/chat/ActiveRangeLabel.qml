import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Larkvault

// "Showing" and the active range's dates; nothing while no range is set.
Label {
    id: label
    // Days (Date, or undefined/null).
    property var start
    property var end

    objectName: UiKeys.activeRangeLabel
    visible: text !== ""
    text: ActiveRangeText.of(start, end)
    leftPadding: icon.width + Theme.spacingSmall
    elide: Text.ElideRight
    color: Theme.secondaryText
    font.pixelSize: Theme.fontSmall

    IconImage {
        id: icon
        anchors.verticalCenter: parent.verticalCenter
        name: "view-calendar"
        sourceSize.width: 14
        sourceSize.height: 14
        color: Theme.secondaryText
    }
}
