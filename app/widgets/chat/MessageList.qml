import QtQuick
import QtQuick.Controls
import Larkvault

// The loaded window of bubbles; asks for the next page near the far end.
ListView {
    id: list
    objectName: UiKeys.messageList
    required property MessageListProvider messages
    property bool isGroup: false
    property string displayName

    clip: true
    spacing: 4
    topMargin: 12
    bottomMargin: 12
    model: messages.model
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    function loadMoreIfNearEnd() {
        if (messages.hasMore && !messages.isLoadingMore && count > 0
                && contentY + height >= contentHeight + originY - 200)
            messages.loadMore()
    }
    onContentYChanged: loadMoreIfNearEnd()
    onContentHeightChanged: loadMoreIfNearEnd()

    delegate: MessageBubble {
        width: ListView.view.width
        displayName: list.displayName
    }

    footer: Item {
        width: ListView.view.width
        height: list.messages.isLoadingMore ? 40 : 0
        BusyIndicator {
            anchors.centerIn: parent
            width: 28
            height: 28
            running: list.messages.isLoadingMore
            visible: running
        }
    }
}
