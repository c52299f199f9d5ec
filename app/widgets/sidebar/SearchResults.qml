import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// What the filter text found: the people, then the messages grouped by conversation
// under a heading that stays at the top while they scroll.
Item {
    id: results
    required property SidebarState sidebarState
    readonly property SearchProvider search: sidebarState.search
    readonly property ConversationListProvider conversations: sidebarState.conversations

    signal openConversation(string handleId)
    signal openResult(int row)

    function focusList() { list.forceActiveFocus() }

    Label {
        objectName: UiKeys.searchNoResults
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.spacingLarge
        visible: results.sidebarState.nothingFound
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: results.sidebarState.noResultsText
        color: Theme.mutedText
        font.pixelSize: Theme.fontBody
    }

    ListView {
        id: list
        objectName: UiKeys.searchResults
        anchors.fill: parent
        visible: !results.sidebarState.nothingFound
        clip: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: results.search.isSearching ? null : results.search.matches
        Keys.onReturnPressed: if (currentItem) currentItem.activated()
        Keys.onEnterPressed: if (currentItem) currentItem.activated()

        header: ColumnLayout {
            // Where the messages heading sits before the list scrolls past it.
            readonly property real messagesHeadingY: messagesSpace.y
            width: ListView.view.width
            spacing: 0

            SectionHeader {
                objectName: UiKeys.searchPeopleSection
                Layout.fillWidth: true
                visible: results.sidebarState.people.count > 0
                text: results.sidebarState.peopleTitle
            }
            Repeater {
                model: results.sidebarState.people
                delegate: ConversationTile {
                    Layout.fillWidth: true
                    key: UiKeys.searchPersonTile(handleId)
                    selected: handleId === results.conversations.selectedId
                    onActivated: results.openConversation(handleId)
                }
            }
            BusyIndicator {
                objectName: UiKeys.searchProgress
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: Theme.spacing
                visible: running
                running: results.search.isSearching
            }
            Item {
                id: messagesSpace
                Layout.fillWidth: true
                Layout.preferredHeight: messagesHeading.visible ? Theme.sectionHeight : 0
            }
            Label {
                objectName: UiKeys.searchAttachmentsNotReady
                Layout.fillWidth: true
                Layout.margins: Theme.spacing + 4
                visible: !results.search.isSearching && results.search.readiness !== undefined
                text: visible ? Formats.readingNotice(results.search.readiness.done, results.search.readiness.toRead) : ""
                color: Theme.secondaryText
                font.pixelSize: Theme.fontCaption
                wrapMode: Text.Wrap
            }
        }

        delegate: SearchResultTile {
            width: ListView.view.width
            highlighted: ListView.isCurrentItem && ListView.view.activeFocus
            sidebarState: results.sidebarState
            query: results.search.query
            openedRowId: results.search.openedResultRowId
            onActivated: {
                ListView.view.currentIndex = index
                results.openResult(index)
            }
        }
    }

    // Drawn over the list: follows its place in the header, then stays at the top.
    SectionHeader {
        id: messagesHeading
        objectName: UiKeys.searchMessagesSection
        width: list.width
        z: 1
        visible: list.visible && !results.search.isSearching && results.search.matchCount > 0
        y: list.headerItem ? Math.max(0, list.headerItem.y + list.headerItem.messagesHeadingY - list.contentY) : 0
        text: results.sidebarState.messagesTitle
    }
}
