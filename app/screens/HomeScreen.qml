import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The home screen: the conversations on the left, the open conversation on the right.
Item {
    id: home
    objectName: UiKeys.homeScreen
    required property AppState appState

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 300
            Layout.maximumWidth: 300
            Layout.fillHeight: true
            spacing: 0

            Label {
                Layout.fillWidth: true
                padding: 12
                text: "Larkvault"
                color: "#8e8e93"
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: "#d1d1d6"
            }
            ConversationList {
                appState: home.appState
                Layout.fillWidth: true
                Layout.fillHeight: true
                conversations: home.appState.conversations
                messages: home.appState.messages
            }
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
