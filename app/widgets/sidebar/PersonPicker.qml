import QtQuick
import QtQuick.Controls
import Larkvault

// "Search messages from": one of the people of the list; choosing one adds their filter.
Dialog {
    id: picker
    // Person filters, in list order.
    required property var people

    signal chosen(var filter)

    function choose(filter) {
        close()
        chosen(filter)
    }

    objectName: UiKeys.searchPersonPickerDialog
    title: "Search messages from"
    modal: true
    focus: true
    width: 320
    contentHeight: list.count === 0 ? empty.implicitHeight + 2 * Theme.spacingLarge
                                    : Math.min(360, list.contentHeight)
    standardButtons: Dialog.Cancel
    onOpened: {
        list.currentIndex = list.count > 0 ? 0 : -1
        list.forceActiveFocus()
    }

    Label {
        id: empty
        objectName: UiKeys.searchPersonPickerEmpty
        anchors.centerIn: parent
        visible: list.count === 0
        text: "No people to filter by yet."
        color: Theme.mutedText
        font.pixelSize: Theme.fontBody
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        focus: true
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        model: picker.people
        ScrollBar.vertical: ScrollBar {}
        Keys.onReturnPressed: if (currentItem) picker.choose(currentItem.filter)
        Keys.onEnterPressed: if (currentItem) picker.choose(currentItem.filter)

        delegate: ItemDelegate {
            required property var modelData
            required property int index
            readonly property var filter: modelData
            objectName: UiKeys.searchPersonPicker(modelData.id)
            width: ListView.view.width
            text: modelData.value
            highlighted: ListView.isCurrentItem
            onClicked: picker.choose(modelData)
        }
    }
}
