import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The open conversation: its name, then its messages, or what stands in for them.
Item {
    id: pane
    required property ConversationListProvider conversations
    required property MessageListProvider messages
    required property ExportProvider exports

    Label {
        objectName: UiKeys.selectConversation
        anchors.centerIn: parent
        visible: !pane.messages.hasConversation
        text: "Select a conversation"
        color: Theme.mutedText
        font.pixelSize: 17
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: pane.messages.hasConversation

        ExportProgressBanner {
            Layout.fillWidth: true
            exports: pane.exports
        }
        ChatHeader {
            Layout.fillWidth: true
            exports: pane.exports
            title: pane.messages.hasConversation ? pane.conversations.displayName(pane.messages.handleId) : ""
            isGroup: pane.messages.isGroup
            rangeStart: pane.messages.dateFrom
            rangeEnd: pane.messages.dateTo
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The messages sit on the base colour, so grey received bubbles stand out.
            color: Theme.surface

            Label {
                anchors.centerIn: parent
                width: parent.width - 48
                visible: pane.messages.loadError !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Error loading messages: " + pane.messages.loadError
                color: Theme.errorText
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: pane.messages.isLoading && pane.messages.loadError === ""
                visible: running
            }
            Label {
                anchors.centerIn: parent
                visible: pane.messages.count === 0 && !pane.messages.isLoading && pane.messages.loadError === ""
                text: "No messages"
                color: Theme.mutedText
            }
            MessageList {
                anchors.fill: parent
                visible: pane.messages.count > 0 && !pane.messages.isLoading && pane.messages.loadError === ""
                messages: pane.messages
                isGroup: pane.messages.isGroup
                displayName: pane.messages.hasConversation ? pane.conversations.displayName(pane.messages.handleId) : ""
            }
        }
    }
}
