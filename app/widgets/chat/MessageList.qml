import QtQuick
import QtQuick.Controls
import Larkvault

// The loaded window of bubbles in display order. A conversation opened at a message
// shows that message 40 % down the view; pages added above keep what is on screen where
// it is; a page is asked for 200 px from either end.
ListView {
    id: list
    objectName: UiKeys.messageList
    required property MessageListProvider messages
    property bool isGroup: false
    property string displayName
    // The conversation's service: messages sent over another one are marked.
    property string service

    // The top of the centre section, in content coordinates: where the row the list was
    // placed at begins.
    property real centreY: 0
    // A new window is placed once the event loop turns after it arrives.
    property bool placed: false
    // Where the centre line sits, as a share of the height, and how near an end paging starts.
    readonly property real centreLine: 0.4
    readonly property int pagingDistance: 200

    // Scrolls so the scroll target's row (with its day heading) begins 40 % down; with no
    // target, or the first row as target, the list stays at its top.
    function place() {
        if (!visible || count === 0)
            return
        // Without a target the new window already shows its top, where a reset puts it.
        const row = messages.model.rowFor(messages.scrollTargetRowId)
        if (row > 0) {
            positionViewAtIndex(row, ListView.Beginning)
            const target = itemAtIndex(row)
            // From the row itself: near the far end the view stops at its boundary, above
            // the row, and moving up from there would take the row out of sight.
            const top = originY - topMargin
            const bottom = Math.max(originY + contentHeight + bottomMargin - height, top)
            const wanted = (target ? target.y : contentY) - height * centreLine
            contentY = Math.min(Math.max(wanted, top), bottom)
            centreY = target ? target.y : originY
        } else {
            centreY = originY
        }
        placed = true
        pageIfNearEnd()
    }

    // The message on the centre line, to keep there when the order switches; null when none.
    function centreRowId() {
        const row = indexAt(width / 2, contentY + height * centreLine)
        return messages.model.rowIdAt(row >= 0 ? row : indexAt(width / 2, contentY + topMargin))
    }

    function pageIfNearEnd() {
        if (count === 0)
            return
        const top = originY - topMargin
        const bottom = originY + contentHeight + bottomMargin - height
        if (messages.hasMore && !messages.isLoadingMore && contentY >= bottom - pagingDistance)
            messages.loadMore()
        // A window opened at a message shows its top until it is placed.
        if (placed && messages.windowStart > 0 && !messages.isLoadingNewer && contentY <= top + pagingDistance)
            messages.loadNewer()
    }

    clip: true
    spacing: Theme.spacingSmall
    topMargin: Theme.spacingMedium
    bottomMargin: Theme.spacingMedium
    model: messages.model
    boundsBehavior: Flickable.StopAtBounds
    // Bubbles that scroll away are given the next messages instead of being made anew;
    // not while a new window is placed (see onModelReset).
    reuseItems: placed
    ScrollBar.vertical: ScrollBar {}

    // Later, not inside the change: a page's spinner changes the content height, which
    // would otherwise ask for the next page while the spinner's own height is updated.
    onContentYChanged: Qt.callLater(pageIfNearEnd)
    onContentHeightChanged: Qt.callLater(pageIfNearEnd)
    onVisibleChanged: if (visible && !placed) Qt.callLater(place)
    onHeightChanged: if (!placed) Qt.callLater(place)

    Connections {
        target: list.messages.model
        function onModelReset() {
            // Turning reuse off also empties the pool: a reused bubble's height settles a
            // frame late, which would move the row placed on the centre line.
            list.placed = false
            Qt.callLater(list.place)
        }
    }

    // The top of the centre section, for automation: everything from here down was
    // placed below the centre line.
    Item {
        objectName: UiKeys.messageListCentre
        parent: list.contentItem
        y: list.centreY
        width: list.width
        height: Math.max(list.originY + list.contentHeight - y, 1)
    }

    // Bubble texts are measured in the font they are shown in.
    Binding {
        target: list.messages.model
        property: "textPixelSize"
        value: Theme.bubbleFont
    }

    Binding {
        target: list.messages.model
        property: "conversationService"
        value: list.service
    }

    delegate: MessageBubble {
        width: ListView.view.width
        displayName: list.displayName
        onOriginalRequested: rowId => list.messages.openOriginal(rowId)
    }

    footer: Item {
        width: ListView.view.width
        height: list.messages.isLoadingMore ? Theme.pagingRingSpace : 0
        BusyIndicator {
            anchors.centerIn: parent
            width: Theme.pagingRingSize
            height: Theme.pagingRingSize
            running: list.messages.isLoadingMore
            visible: running
        }
    }

    // Over the list rather than in it, so showing it moves no row.
    BusyIndicator {
        parent: list
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: Theme.spacingSmall
        width: Theme.pagingRingSize
        height: Theme.pagingRingSize
        running: list.messages.isLoadingNewer
        visible: running
    }
}
