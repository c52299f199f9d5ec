import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Larkvault

// "Filter": a menu of the ways to narrow the search.
Button {
    id: button
    // The selected conversation's filter, or undefined when none is selected.
    property var conversationFilter

    signal addFilter(var filter)
    signal pickPerson()
    signal pickDateRange()

    objectName: UiKeys.searchAddFilter
    flat: true
    font.pixelSize: Theme.fontCaption
    ToolTip.visible: hovered
    ToolTip.text: "Narrow this search"
    onClicked: menu.open()
    Keys.onReturnPressed: menu.open()
    Keys.onEnterPressed: menu.open()

    contentItem: RowLayout {
        spacing: Theme.spacingSmall
        IconLabel {
            icon.name: "list-add"
            icon.width: 14
            icon.height: 14
            icon.color: Theme.text
        }
        Label {
            text: "Filter"
            color: Theme.text
            font: button.font
        }
        IconLabel {
            icon.name: "arrow-down"
            icon.width: 10
            icon.height: 10
            icon.color: Theme.mutedText
        }
    }

    Menu {
        id: menu
        y: button.height

        MenuItem {
            objectName: UiKeys.searchFilterMenuInConversation
            visible: button.conversationFilter !== undefined
            height: visible ? implicitHeight : 0
            text: visible ? "In " + button.conversationFilter.value : ""
            onTriggered: button.addFilter(button.conversationFilter)
        }
        MenuItem {
            objectName: UiKeys.searchFilterMenuFromPerson
            text: "From person\u2026"
            onTriggered: button.pickPerson()
        }
        MenuItem {
            objectName: UiKeys.searchFilterMenuDateRange
            text: "Date range\u2026"
            onTriggered: button.pickDateRange()
        }
    }
}
