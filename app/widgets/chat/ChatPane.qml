import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The open conversation: its header, then its messages under the match bar, or what
// stands in for them.
Item {
    id: pane
    required property ConversationListProvider conversations
    required property MessageListProvider messages
    required property SearchProvider search

    readonly property string displayName: messages.hasConversation
                                          ? conversations.displayName(messages.handleId) : ""
    readonly property bool showsMessages: messages.count > 0 && !messages.isLoading && messages.loadError === ""

    DateRangeSync {
        search: pane.search
        messages: pane.messages
    }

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

        ChatHeader {
            Layout.fillWidth: true
            messages: pane.messages
            title: pane.displayName
            onOrderSwitchRequested: pane.messages.setNewestFirst(!pane.messages.newestFirst,
                                                                 messageList.centreRowId())
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }

        Loader {
            Layout.fillWidth: true
            active: pane.showsMessages
            visible: active
            sourceComponent: MatchBar {
                search: pane.search
                messages: pane.messages
            }
        }
        Rectangle {
            objectName: UiKeys.messageTargetMissing
            Layout.fillWidth: true
            implicitHeight: missingText.implicitHeight + 2 * Theme.spacingMedium
            visible: pane.showsMessages && pane.messages.targetMissing
            color: Theme.targetMissingStrip
            Label {
                id: missingText
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: Theme.spacingLarge
                anchors.rightMargin: Theme.spacingLarge
                text: "That message is no longer in this conversation."
                color: Theme.targetMissingText
                elide: Text.ElideRight
            }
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
                id: messageList
                anchors.fill: parent
                visible: pane.showsMessages
                messages: pane.messages
                isGroup: pane.messages.isGroup
                displayName: pane.displayName
            }
        }
    }
}
