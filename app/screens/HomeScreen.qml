import QtQuick
import QtQuick.Controls

Item {
    objectName: "home-screen"

    Label {
        anchors.centerIn: parent
        text: "Select a conversation"
        color: "#8e8e93"
        font.pixelSize: 17
    }
}
