import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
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
    required property ExportProvider exports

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
            IconLabel {
                anchors.centerIn: parent
                icon.name: header.isGroup ? "group" : "user-identity"
                icon.width: 20
                icon.height: 20
                icon.color: Theme.mutedText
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
        ExportControls { exports: header.exports; displayName: header.title }
    }
}
