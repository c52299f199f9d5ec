import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault
import "../days.js" as Days

// One conversation row: avatar, name and last date, then service and who.
ItemDelegate {
    id: tile
    required property int index
    required property string handleId
    required property string displayName
    required property string service
    required property bool isGroup
    required property var chatRowId
    required property var participants
    required property var lastDate
    property bool selected: false
    property bool current: false

    signal activated()
    function activate() { activated() }

    objectName: UiKeys.conversationTile(handleId)
    height: 60
    onClicked: activated()

    // Time today, weekday this week, month and day this year, else with the year.
    function shortDate(when) {
        const days = Days.daysAgo(when)
        if (days === 0)
            return Formats.date(when, "jm")
        if (days >= 1 && days <= 6)
            return Formats.date(when, "E")
        if (days >= 7 && days <= 364)
            return Formats.date(when, "MMMd")
        return Formats.date(when, "yMMMd")
    }

    background: Rectangle {
        color: tile.selected ? "#d6e8ff" : (tile.current || tile.hovered ? "#f2f2f7" : "transparent")
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    contentItem: RowLayout {
        spacing: 10

        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            color: tile.selected ? "#0a84ff" : "#e5e5ea"
            Label {
                anchors.centerIn: parent
                text: tile.isGroup ? "\u{1F465}" : "\u{1F464}"
                color: tile.selected ? "#ffffff" : "#8e8e93"
                font.pixelSize: 18
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: tile.displayName
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Label {
                    visible: text !== ""
                    text: tile.lastDate instanceof Date && !isNaN(tile.lastDate) ? tile.shortDate(tile.lastDate) : ""
                    color: "#8e8e93"
                    font.pixelSize: 11
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Rectangle {
                    readonly property bool iMessage: tile.service === "iMessage"
                    Layout.preferredWidth: badge.implicitWidth + 8
                    Layout.preferredHeight: badge.implicitHeight + 2
                    radius: 3
                    color: iMessage ? Qt.rgba(0.04, 0.52, 1, 0.1) : Qt.rgba(0.2, 0.78, 0.35, 0.1)
                    Label {
                        id: badge
                        anchors.centerIn: parent
                        text: tile.service === "" ? "SMS" : tile.service
                        color: parent.iMessage ? "#0a84ff" : "#248a3d"
                        font.pixelSize: 9
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: tile.isGroup ? tile.participants.length + " participants"
                                       : (tile.displayName === tile.handleId ? "" : tile.handleId)
                    color: "#8e8e93"
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
            }
        }
    }
}
