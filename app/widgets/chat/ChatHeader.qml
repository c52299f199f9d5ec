import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The open conversation's avatar and name.
Pane {
    id: header
    property string title
    property bool isGroup: false

    padding: 12
    background: Rectangle { color: "#ffffff" }

    RowLayout {
        anchors.fill: parent
        spacing: 10
        Rectangle {
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            radius: 18
            color: "#e5e5ea"
            Label {
                anchors.centerIn: parent
                text: header.isGroup ? "\u{1F465}" : "\u{1F464}"
                color: "#8e8e93"
                font.pixelSize: 16
            }
        }
        Label {
            objectName: UiKeys.chatHeaderTitle
            Layout.fillWidth: true
            text: header.title
            font.bold: true
            font.pixelSize: 16
            elide: Text.ElideRight
        }
    }
}
