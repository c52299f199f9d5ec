import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Larkvault

// The search box: the field, a one-click person suggestion, the filter tokens with the
// add-filter button, and the "Has attachments" switch.
ColumnLayout {
    id: box
    required property SidebarState sidebarState
    required property string localeName
    readonly property SearchProvider search: sidebarState.search

    signal pickPerson()
    signal pickDateRange()
    signal leave()

    function focusField() {
        field.forceActiveFocus()
        field.selectAll()
    }
    function closeSearch() {
        field.clear()
        sidebarState.closeSearch()
    }

    objectName: UiKeys.searchFieldBox
    spacing: Theme.spacingSmall

    TextField {
        id: field
        objectName: UiKeys.searchField
        Layout.fillWidth: true
        placeholderText: "Search people and messages..."
        leftPadding: searchIcon.width + 2 * Theme.spacing
        rightPadding: clearButton.visible ? clearButton.width + Theme.spacingSmall : Theme.spacing
        onTextChanged: box.sidebarState.typed(text)
        Keys.onReturnPressed: box.sidebarState.searchNow(text)
        Keys.onEnterPressed: box.sidebarState.searchNow(text)
        Keys.onEscapePressed: (event) => {
            if (text !== "")
                box.closeSearch()
            else
                box.leave()
        }
        Keys.onDownPressed: {
            if (suggestions.count > 0)
                suggestions.itemAt(0).forceActiveFocus()
            else
                box.leave()
        }
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Backspace && text === "" && box.search.filters.length > 0) {
                box.sidebarState.removeLastFilter()
                event.accepted = true
            }
        }

        IconLabel {
            id: searchIcon
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            icon.name: "edit-find"
            icon.width: 16
            icon.height: 16
            icon.color: Theme.mutedText
        }
        ToolButton {
            id: clearButton
            objectName: UiKeys.searchClearButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: height
            height: parent.height - 4
            visible: field.text !== ""
            focusPolicy: Qt.NoFocus
            icon.name: "edit-clear"
            icon.width: 14
            icon.height: 14
            icon.color: Theme.mutedText
            ToolTip.visible: hovered
            ToolTip.text: "Close the search"
            onClicked: box.closeSearch()
        }
    }

    Repeater {
        id: suggestions
        model: box.sidebarState.suggestion !== undefined ? [box.sidebarState.suggestion] : []
        delegate: PersonSuggestion {
            required property var modelData
            Layout.fillWidth: true
            filter: modelData
            onClicked: box.search.addFilter(filter)
            onLeave: field.forceActiveFocus()
        }
    }

    Flow {
        Layout.fillWidth: true
        spacing: Theme.spacingSmall

        Repeater {
            model: box.search.filters
            delegate: FilterToken {
                required property var modelData
                filter: modelData
                localeName: box.localeName
                onChangeRange: box.pickDateRange()
                onRemove: box.search.removeFilter(filter)
            }
        }
        Button {
            objectName: UiKeys.searchFilterClearAll
            visible: box.search.filters.length > 1
            flat: true
            text: "Clear all"
            font.pixelSize: Theme.fontCaption
            onClicked: box.search.clearFilters()
        }
        AddFilterButton {
            conversationFilter: box.sidebarState.selectedFilter
            onAddFilter: (filter) => box.search.addFilter(filter)
            onPickPerson: box.pickPerson()
            onPickDateRange: box.pickDateRange()
        }
    }

    CheckBox {
        objectName: UiKeys.searchHasAttachments
        text: "Has attachments"
        font.pixelSize: Theme.fontCaption
        checked: box.search.hasAttachments
        onToggled: box.search.setHasAttachments(checked)
    }
}
