import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The home screen: the sidebar with its header on the left, the open conversation on
// the right.
Item {
    id: home
    objectName: UiKeys.homeScreen
    required property AppState appState
    signal reportProblemRequested()

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: Theme.sidebarWidth
            Layout.maximumWidth: Theme.sidebarWidth
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                objectName: UiKeys.sidebarHeader
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingLarge - Theme.spacingSmall
                Layout.rightMargin: Theme.spacingLarge - Theme.spacingSmall
                Layout.topMargin: Theme.spacingSmall
                Layout.bottomMargin: Theme.spacingSmall
                spacing: Theme.spacingSmall

                Label {
                    text: "Larkvault"
                    color: Theme.mutedText
                    font.pixelSize: Theme.captionFont
                    font.weight: Font.DemiBold
                }
                Item { Layout.fillWidth: true }
                ToolButton {
                    id: reportButton
                    objectName: UiKeys.reportProblemButton
                    Layout.preferredWidth: Theme.iconButtonSize
                    Layout.preferredHeight: Theme.iconButtonSize
                    icon.name: "tools-report-bug"
                    icon.width: Theme.iconSize
                    icon.height: Theme.iconSize
                    icon.color: Theme.mutedText
                    display: AbstractButton.IconOnly
                    text: "Report a problem"
                    ToolTip.visible: hovered
                    ToolTip.text: "Report a problem"
                    Accessible.name: "Report a problem"
                    onClicked: home.reportProblemRequested()
                    background: Rectangle {
                        radius: Theme.radiusSmall
                        color: Theme.neutralContainer
                        visible: reportButton.hovered || reportButton.down || reportButton.visualFocus
                    }
                }
                Label {
                    objectName: UiKeys.appVersionLabel
                    text: "v" + AppInfo.version
                    color: Theme.mutedText
                    opacity: 0.8
                    font.pixelSize: Theme.fontSmall
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.divider
            }
            ConversationList {
                appState: home.appState
                Layout.fillWidth: true
                Layout.fillHeight: true
                conversations: home.appState.conversations
                messages: home.appState.messages
            }
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Theme.divider
        }
        ChatPane {
            Layout.fillWidth: true
            Layout.fillHeight: true
            conversations: home.appState.conversations
            messages: home.appState.messages
            exports: home.appState.exports
            search: home.appState.search
            attachmentIndex: home.appState.attachmentIndex
        }
    }
}
