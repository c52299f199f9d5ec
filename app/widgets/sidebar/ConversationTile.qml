import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Larkvault

// One conversation row: avatar, name and last date, then service and who.
ItemDelegate {
    id: tile
    required property int index
    required property string handleId
    required property string displayName
    required property bool isGroup
    required property string dateText
    required property string badge
    required property string detail
    property string key: UiKeys.conversationTile(handleId)
    property bool selected: false
    property bool current: false

    signal activated()
    function activate() { activated() }

    objectName: key
    height: Theme.tileHeight
    onClicked: activated()
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()

    background: Rectangle {
        color: tile.selected ? Theme.primaryContainer
                             : (tile.current || tile.hovered ? Theme.rowHover : "transparent")
        Behavior on color { ColorAnimation { duration: Theme.rowSelectionDuration } }
    }

    contentItem: RowLayout {
        spacing: Theme.spacing + 2

        Rectangle {
            Layout.preferredWidth: Theme.avatarSize
            Layout.preferredHeight: Theme.avatarSize
            radius: Theme.avatarSize / 2
            color: tile.selected ? Theme.primary : Theme.neutralContainer
            IconLabel {
                anchors.centerIn: parent
                icon.name: tile.isGroup ? "group" : "user-identity"
                icon.width: 22
                icon.height: 22
                icon.color: tile.selected ? Theme.textOnPrimary : Theme.mutedText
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
                    color: Theme.text
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Label {
                    visible: text !== ""
                    text: tile.dateText
                    color: Theme.mutedText
                    font.pixelSize: Theme.fontSmall
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing - 2
                Rectangle {
                    readonly property bool iMessage: tile.badge === "iMessage"
                    Layout.preferredWidth: badgeText.implicitWidth + Theme.spacing
                    Layout.preferredHeight: badgeText.implicitHeight + 2
                    radius: Theme.radiusSmall
                    color: iMessage ? Theme.iMessageBadgeTint : Theme.otherServiceBadgeTint
                    Label {
                        id: badgeText
                        anchors.centerIn: parent
                        text: tile.badge
                        color: parent.iMessage ? Theme.iMessageBadge : Theme.otherServiceBadge
                        font.pixelSize: Theme.fontBadge
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: tile.detail
                    color: Theme.mutedText
                    font.pixelSize: Theme.fontSmall
                    elide: Text.ElideRight
                }
            }
        }
    }
}
