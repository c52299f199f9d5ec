import QtQuick
import QtQuick.Controls
import Larkvault

// The application root: the permission screen until the library can be read.
Rectangle {
    id: root
    required property AppState appState

    color: "#ffffff"

    Loader {
        anchors.fill: parent
        focus: true // the screen gets the keyboard from the start
        sourceComponent: root.appState.databaseOpened ? home : permission
    }

    Component {
        id: home
        HomeScreen { appState: root.appState }
    }
    Component {
        id: permission
        PermissionScreen {}
    }
}
