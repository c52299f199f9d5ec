import QtQuick
import QtQuick.Controls
import Larkvault

// A heading of the search results across the full width.
Rectangle {
    id: header
    property string text
    height: Theme.sectionHeight
    color: Theme.sectionBackground

    Label {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacing + 4
        anchors.verticalCenter: parent.verticalCenter
        text: header.text
        color: Theme.sectionText
        font.pixelSize: Theme.fontCaption
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
}
