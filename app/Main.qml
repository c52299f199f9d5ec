import QtQuick
import QtQuick.Controls

// The application root: the permission screen until the library can be read.
Rectangle {
    id: root
    required property bool databaseOpened
    required property bool demoMode

    color: "#ffffff"

    Loader {
        anchors.fill: parent
        sourceComponent: root.databaseOpened ? home : permission
    }

    Component {
        id: home
        HomeScreen {}
    }
    Component {
        id: permission
        PermissionScreen {}
    }
}
