import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Larkvault

// The open conversation: its header, then its messages under the match bar, or what
// stands in for them.
Item {
    id: pane
    required property ConversationListProvider conversations
    required property MessageListProvider messages
    required property ExportProvider exports
    required property SearchProvider search
    required property AttachmentIndexProvider attachmentIndex

    readonly property string displayName: messages.hasConversation
                                          ? conversations.displayName(messages.handleId) : ""
    readonly property bool showsMessages: messages.count > 0 && !messages.isLoading && messages.loadError === ""

    DateRangeSync {
        search: pane.search
        messages: pane.messages
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spacingLarge, Theme.placeholderWidth)
        visible: !pane.messages.hasConversation
        spacing: Theme.spacingMedium

        IconLabel {
            Layout.alignment: Qt.AlignHCenter
            icon.name: "dialog-messages"
            icon.width: Theme.placeholderIconSize
            icon.height: Theme.placeholderIconSize
            icon.color: Theme.faintText
        }
        Label {
            objectName: UiKeys.selectConversation
            Layout.alignment: Qt.AlignHCenter
            text: "Select a conversation"
            color: Theme.mutedText
            font.pixelSize: 17
        }
        // While the attachments are read for the first time.
        ColumnLayout {
            objectName: UiKeys.attachmentReadingNotice
            Layout.fillWidth: true
            visible: pane.attachmentIndex !== null && pane.attachmentIndex.line === "firstRead"
            spacing: Theme.spacingSmall
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Reading your attachments so you can search inside them."
                color: Theme.mutedText
                font.pixelSize: Theme.fontSmall
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: parent.visible ? Formats.readingNotice(pane.attachmentIndex.done, pane.attachmentIndex.toRead) : ""
                color: Theme.mutedText
                font.pixelSize: Theme.fontSmall
            }
        }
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
                service: pane.messages.hasConversation
                         ? (pane.conversations.conversation(pane.messages.handleId).service ?? "") : ""
            }
        }
    }
}
