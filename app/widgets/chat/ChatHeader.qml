import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The open conversation's avatar and name.
Pane {
    id: header
    property string title
    property bool isGroup: false
    // The date range the messages are limited to, if any.
    property var rangeStart
    property var rangeEnd

    padding: 12
    background: Rectangle { color: Theme.surface }

    RowLayout {
        anchors.fill: parent
        spacing: 10
        Rectangle {
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            radius: 18
            color: Theme.neutralContainer
            Label {
                anchors.centerIn: parent
                text: header.isGroup ? "\u{1F465}" : "\u{1F464}"
                color: Theme.mutedText
                font.pixelSize: 16
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: UiKeys.chatHeaderTitle
                Layout.fillWidth: true
                text: header.title
                font.bold: true
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            ActiveRangeLabel {
                Layout.fillWidth: true
                start: header.rangeStart
                end: header.rangeEnd
            }
        }
    }
}
