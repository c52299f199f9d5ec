import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The home screen: the conversations on the left, the open conversation on the right.
Item {
    id: home
    objectName: "home-screen"
    required property AppState appState

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ConversationList {
            Layout.preferredWidth: 300
            Layout.fillHeight: true
            conversations: home.appState.conversations
            messages: home.appState.messages
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: "#d1d1d6"
        }
        ChatPane {
            Layout.fillWidth: true
            Layout.fillHeight: true
            conversations: home.appState.conversations
            messages: home.appState.messages
        }
    }
}
