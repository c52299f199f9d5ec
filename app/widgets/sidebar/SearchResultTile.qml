import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Larkvault

// One conversation's message hits, showing its newest: who, when, how many, and the
// snippet with the query's words highlighted.
ItemDelegate {
    id: tile
    required property int index
    required property var firstHit
    required property var firstRowId
    required property var rowIds
    required property string dateText
    required property string countText
    required property string snippetLabel
    required property string snippet
    required property SidebarState sidebarState
    required property string query
    // The row id of the hit last opened from the results, or undefined.
    property var openedRowId
    readonly property bool current: openedRowId !== undefined && rowIds.indexOf(openedRowId) >= 0
    readonly property bool sent: firstHit.isFromMe

    signal activated()

    objectName: UiKeys.searchResultTile(firstRowId)
    leftPadding: Theme.spacing + 4
    rightPadding: Theme.spacing + 4
    onClicked: activated()
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()

    background: Rectangle {
        color: tile.current ? Theme.primaryContainer : (tile.hovered || tile.highlighted ? Theme.rowHover : "transparent")
        Rectangle {
            objectName: tile.current ? UiKeys.searchResultCurrent : ""
            visible: tile.current
            width: Theme.currentResultBarWidth
            height: parent.height
            color: Theme.primary
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.divider
        }
    }

    contentItem: ColumnLayout {
        spacing: 2

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingSmall
            IconLabel {
                icon.name: tile.sent ? "arrow-up" : "arrow-down"
                icon.width: 12
                icon.height: 12
                icon.color: tile.sent ? Theme.primary : Theme.mutedText
            }
            Label {
                Layout.fillWidth: true
                text: tile.sidebarState.senderOf(tile.firstHit)
                color: Theme.text
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Label {
                id: edited
                visible: tile.firstHit.isEdited
                text: "(edited)"
                color: Theme.mutedText
                font.italic: true
                font.pixelSize: Theme.fontSmall
            }
            Label {
                text: tile.dateText
                color: Theme.mutedText
                font.pixelSize: Theme.fontSmall
            }
        }
        Label {
            visible: text !== ""
            text: tile.countText
            color: Theme.secondaryText
            font.pixelSize: Theme.fontSmall
        }
        Label {
            Layout.fillWidth: true
            visible: tile.snippet !== ""
            textFormat: Text.RichText
            text: (tile.snippetLabel !== "" ? "<b>" + tile.snippetLabel + "</b> " : "")
                  + tile.sidebarState.highlighted(tile.snippet, tile.query, Theme.highlight, Theme.highlightText)
            color: Theme.secondaryText
            font.pixelSize: Theme.fontBody
            wrapMode: Text.Wrap
            maximumLineCount: Theme.snippetLines
            elide: Text.ElideRight
        }
    }
}
