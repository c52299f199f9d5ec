import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The whole sidebar: the search box, the attachment index's status line, then the
// search results while the field holds text, else the conversations the filters leave.
FocusScope {
    id: sidebar
    required property AppState appState
    required property ConversationListProvider conversations
    required property MessageListProvider messages

    // File › Attachments… opens the dialog while the sidebar is shown.
    readonly property var openAttachments: function() { attachmentsDialog.open() }

    // Shows the date-range popover with the current range, unless it is already open.
    function pickDateRange() {
        if (popover.visible)
            return
        const range = sidebarState.search.dateRangeFilter
        popover.start = range !== undefined ? range.start : undefined
        popover.end = range !== undefined ? range.end : undefined
        popover.today = new Date()
        popover.open()
    }

    Component.onCompleted: AttachmentsMenuAction.registerAction(openAttachments)
    Component.onDestruction: AttachmentsMenuAction.release(openAttachments)

    SidebarState {
        id: sidebarState
        conversations: sidebar.conversations
        search: sidebar.appState.search
        messages: sidebar.messages
    }

    Shortcut {
        sequence: StandardKey.Find
        onActivated: searchBox.focusField()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SearchField {
            id: searchBox
            Layout.fillWidth: true
            Layout.margins: Theme.spacing
            Layout.bottomMargin: Theme.spacingSmall
            sidebarState: sidebarState
            localeName: sidebar.appState.localeName
            onPickPerson: picker.open()
            onPickDateRange: sidebar.pickDateRange()
            onLeave: lower.searching ? results.focusList() : list.forceActiveFocus()
        }
        IndexStatusLine {
            Layout.fillWidth: true
            index: sidebar.appState.attachmentIndex
            onDetails: attachmentsDialog.open()
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }

        Item {
            id: lower
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property bool searching: sidebar.conversations.query !== ""
            readonly property bool failed: sidebar.conversations.error !== ""

            SearchResults {
                id: results
                anchors.fill: parent
                visible: parent.searching
                sidebarState: sidebarState
                onOpenConversation: (handleId) => sidebarState.openConversation(handleId)
                onOpenResult: (row) => sidebarState.openResult(row)
            }
            Label {
                anchors.centerIn: parent
                visible: !parent.searching && parent.failed
                width: parent.width - 2 * Theme.spacingLarge
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Error: " + sidebar.conversations.error
                color: Theme.errorText
                font.pixelSize: Theme.fontBody
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: !parent.searching && !parent.failed && sidebar.conversations.isLoading
                visible: running
            }
            Label {
                objectName: UiKeys.conversationsEmpty
                anchors.centerIn: parent
                width: parent.width - 2 * Theme.spacingLarge
                visible: !parent.searching && !parent.failed && !sidebar.conversations.isLoading && list.count === 0
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: sidebarState.emptyReason
                color: Theme.mutedText
                font.pixelSize: Theme.fontBody
            }
            ListView {
                id: list
                objectName: UiKeys.conversationList
                anchors.fill: parent
                visible: !parent.searching && !parent.failed && !sidebar.conversations.isLoading
                clip: true
                focus: true
                activeFocusOnTab: true
                keyNavigationEnabled: true
                currentIndex: -1
                model: sidebarState.visibleConversations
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
                        sidebarState.openConversation(handleId)
                    }
                }
            }
        }
    }

    PersonPicker {
        id: picker
        parent: Overlay.overlay
        anchors.centerIn: parent
        people: sidebarState.personFilters
        onChosen: (filter) => sidebarState.search.addFilter(filter)
    }

    DateRangePopover {
        id: popover
        parent: Overlay.overlay
        x: 16
        y: 96
        dim: false
        onApplied: (start, end) => {
            popover.close()
            sidebarState.addDateRange(start, end)
        }
        onCleared: popover.close()
    }

    AttachmentsDialog {
        id: attachmentsDialog
        parent: Overlay.overlay
        anchors.centerIn: parent
        appState: sidebar.appState
    }
}
