import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// One active filter: its label (a date range can be tapped to change it) and a close button.
Rectangle {
    id: token
    required property var filter
    required property string localeName
    readonly property string text: filter.labelIn(localeName)

    signal changeRange()
    signal remove()

    objectName: UiKeys.searchFilterToken(filter.id)
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    radius: height / 2
    color: Theme.tokenBackground

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 0

        Label {
            Layout.leftMargin: Theme.spacing + 2
            Layout.maximumWidth: Theme.tokenMaxWidth
            text: token.text
            color: Theme.text
            font.pixelSize: Theme.fontCaption
            elide: Text.ElideRight
            maximumLineCount: 1

            HoverHandler { id: labelHover }
            TapHandler {
                enabled: token.filter.isDateRange
                onTapped: token.changeRange()
            }
            ToolTip.visible: labelHover.hovered
            ToolTip.text: token.filter.isDateRange ? "Change " + token.text : token.text
        }
        ToolButton {
            objectName: UiKeys.searchFilterRemove(token.filter.id)
            Layout.preferredWidth: 26
            Layout.preferredHeight: 26
            icon.name: "window-close"
            icon.width: 12
            icon.height: 12
            icon.color: Theme.mutedText
            ToolTip.visible: hovered
            ToolTip.text: "Stop restricting this search to " + token.filter.value
            onClicked: token.remove()
        }
    }
}
