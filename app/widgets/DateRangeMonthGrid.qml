import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// One month of the range calendar: its title, the weekdays from Monday, and the days;
// the range's first and last days filled, the days between tinted, later days dimmed.
ColumnLayout {
    id: grid
    required property DateRangeMonth month
    required property var weekdays

    spacing: Theme.spacingSmall

    Label {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: grid.month.title
        font.pixelSize: Theme.fontBody
        font.weight: Font.DemiBold
    }
    Grid {
        columns: 7
        Repeater {
            model: grid.weekdays
            Label {
                required property string modelData
                width: Theme.dayCellSize
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                color: Theme.secondaryText
                font.pixelSize: Theme.fontSmall
            }
        }
    }
    Grid {
        columns: 7
        // Six rows whatever the month, so the two grids line up.
        Layout.preferredHeight: 6 * Theme.dayCellSize
        Repeater {
            model: grid.month
            AbstractButton {
                id: day
                required property int index
                required property string label
                required property string key
                required property bool selectable
                required property string mark

                objectName: key
                width: Theme.dayCellSize
                height: Theme.dayCellSize
                enabled: selectable
                focusPolicy: Qt.NoFocus
                onClicked: grid.month.tap(index)

                background: Rectangle {
                    anchors.centerIn: parent
                    width: Theme.dayCellSize - 2
                    height: width
                    radius: width / 2
                    color: day.mark === "end" ? Theme.primary
                         : day.mark === "between" ? Theme.primaryContainer
                         : day.hovered ? Theme.neutralContainer : "transparent"
                }
                contentItem: Label {
                    text: day.label
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Theme.fontBody
                    color: day.mark === "end" ? Theme.textOnPrimary : day.enabled ? Theme.text : Theme.mutedText
                }
            }
        }
    }
}
