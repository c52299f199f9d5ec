import QtQuick
import QtQuick.Controls
import Larkvault

// "Only messages from" the one person the filter text found; adds that person's filter.
ItemDelegate {
    id: suggestion
    required property var filter

    signal leave()

    objectName: UiKeys.searchPersonSuggestion(filter.id)
    text: "Only messages from " + filter.value
    icon.name: "list-add"
    icon.width: 14
    icon.height: 14
    font.pixelSize: Theme.fontCaption
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Keys.onEscapePressed: leave()
    Keys.onUpPressed: leave()
}
