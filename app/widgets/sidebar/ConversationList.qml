import QtQuick
import QtQuick.Controls
import Larkvault

// The sidebar's list of conversations; a click or Enter opens one.
Item {
    id: sidebar
    required property ConversationListProvider conversations
    required property MessageListProvider messages

    function open(handleId, service, chatRowId, isGroup, participants) {
        conversations.selectConversation(handleId, service)
        messages.loadMessages(handleId, chatRowId, isGroup, participants)
    }

    Label {
        anchors.centerIn: parent
        visible: sidebar.conversations.error !== ""
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Error: " + sidebar.conversations.error
        color: "#d70015"
        font.pixelSize: 13
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: sidebar.conversations.isLoading && sidebar.conversations.error === ""
        visible: running
    }

    Label {
        objectName: UiKeys.conversationsEmpty
        anchors.centerIn: parent
        visible: list.count === 0 && !sidebar.conversations.isLoading && sidebar.conversations.error === ""
        text: "No conversations found"
        color: "#8e8e93"
        font.pixelSize: 13
    }

    ListView {
        id: list
        objectName: UiKeys.conversationList
        anchors.fill: parent
        clip: true
        focus: true
        keyNavigationEnabled: true
        currentIndex: -1
        visible: sidebar.conversations.error === ""
        model: sidebar.conversations.filtered
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Keys.onReturnPressed: if (currentItem) currentItem.activate()
        Keys.onEnterPressed: if (currentItem) currentItem.activate()

        delegate: ConversationTile {
            width: ListView.view.width
            selected: handleId === sidebar.conversations.selectedId
            current: ListView.isCurrentItem && ListView.view.activeFocus
            onActivated: {
                ListView.view.currentIndex = index
                ListView.view.forceActiveFocus()
                sidebar.open(handleId, service, chatRowId, isGroup, participants)
            }
        }
    }
}
