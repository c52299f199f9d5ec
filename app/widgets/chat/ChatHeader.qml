import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Larkvault

// The open conversation's avatar, name and subtitle; under them the active date range,
// the order switch and the export controls.
Pane {
    id: header
    required property MessageListProvider messages
    property string title
    required property ExportProvider exports
    // The order switch was pressed; the pane switches, keeping the list's place.
    signal orderSwitchRequested()

    padding: Theme.spacingMedium
    background: Rectangle { color: Theme.surface }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingSmall

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingMedium
            Rectangle {
                Layout.preferredWidth: Theme.chatAvatarSize
                Layout.preferredHeight: Theme.chatAvatarSize
                radius: Theme.chatAvatarSize / 2
                color: Theme.neutralContainer
                IconLabel {
                    anchors.centerIn: parent
                    icon.name: header.messages.isGroup ? "group" : "user-identity"
                    icon.width: Theme.iconMedium
                    icon.height: Theme.iconMedium
                    icon.color: Theme.mutedText
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: UiKeys.chatHeaderTitle
                    Layout.fillWidth: true
                    text: header.title
                    font.bold: true
                    font.pixelSize: Theme.chatTitleFont
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    objectName: UiKeys.chatHeaderSubtitle
                    Layout.fillWidth: true
                    // Bound to count and hasMore through changed(), so it follows the paging.
                    text: header.messages.count >= 0 && header.messages.hasConversation
                          ? header.messages.headerSubtitle(header.title) : ""
                    color: Theme.mutedText
                    font.pixelSize: Theme.fontSmall
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingSmall
            ActiveRangeLabel {
                Layout.fillWidth: true
                start: header.messages.dateFrom
                end: header.messages.dateTo
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                id: sortToggle
                objectName: UiKeys.sortToggle
                readonly property string tip: header.messages.newestFirst ? "Newest first" : "Oldest first"
                Layout.preferredWidth: Theme.iconButtonSize
                Layout.preferredHeight: Theme.iconButtonSize
                enabled: header.messages.count > 0
                display: AbstractButton.IconOnly
                icon.name: header.messages.newestFirst ? "go-up" : "go-down"
                icon.width: Theme.iconSize
                icon.height: Theme.iconSize
                icon.color: enabled ? Theme.secondaryText : Theme.faintText
                text: tip
                ToolTip.visible: hovered || visualFocus
                ToolTip.text: tip
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.name: tip
                onClicked: header.orderSwitchRequested()
                background: Rectangle {
                    radius: Theme.radiusSmall
                    color: Theme.neutralContainer
                    visible: sortToggle.hovered || sortToggle.down || sortToggle.visualFocus
                }
            }
            ExportControls {
                exports: header.exports
                displayName: header.title
            }
        }
    }
}
