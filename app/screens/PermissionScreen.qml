import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Larkvault

// Shown while no Messages library can be read: how to bring one, a way to choose its
// folder, and Try Again. A failed attempt says why in a message bar that goes away.
Item {
    id: screen
    objectName: UiKeys.permissionScreen
    required property AppState appState

    function explain(reason) {
        bar.reason = reason
        bar.shown = true
        hideBar.restart()
    }

    // A library named at start-up that could not be opened says why at once.
    Component.onCompleted: if (appState.accessProblem !== "") explain(appState.accessProblem)

    Connections {
        target: screen.appState
        function onMessagesFolderUnreadable(reason) { screen.explain(reason) }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        focus: true
        contentWidth: availableWidth
        contentHeight: Math.max(column.implicitHeight + 2 * Theme.spacingLarge, screen.height)

        ColumnLayout {
            id: column
            // Centred while it fits, scrolled from the top when it does not.
            width: Math.min(Theme.permissionColumnWidth, scroll.availableWidth - 2 * Theme.spacingLarge)
            x: (scroll.availableWidth - width) / 2
            y: Math.max(Theme.spacingLarge, (scroll.contentHeight - implicitHeight) / 2)
            spacing: Theme.spacingLarge

            RowLayout {
                spacing: Theme.spacingMedium
                Rectangle {
                    Layout.preferredWidth: Theme.headerTileSize
                    Layout.preferredHeight: Theme.headerTileSize
                    radius: Theme.radiusLarge
                    color: Theme.primary
                    IconLabel {
                        anchors.centerIn: parent
                        icon.name: "view-conversation-balloon"
                        icon.width: Theme.iconLarge
                        icon.height: Theme.iconLarge
                        icon.color: Theme.textOnPrimary
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacingSmall
                    Label {
                        text: "Welcome to Larkvault"
                        font.pixelSize: Theme.fontTitle
                        font.bold: true
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "View, search, and export your iMessage & SMS conversations"
                        color: Theme.secondaryText
                        font.pixelSize: Theme.fontBody + 1
                        wrapMode: Text.Wrap
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: notice.implicitHeight + 2 * Theme.spacingMedium
                radius: Theme.radius
                color: Theme.successBox
                border.color: Theme.successBorder
                RowLayout {
                    id: notice
                    anchors.fill: parent
                    anchors.margins: Theme.spacingMedium
                    spacing: Theme.spacingMedium
                    IconLabel {
                        Layout.alignment: Qt.AlignTop
                        icon.name: "security-high"
                        icon.width: Theme.iconMedium
                        icon.height: Theme.iconMedium
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: "Messages Library Needed"
                            font.bold: true
                            color: Theme.successText
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "Choose a copy of the Messages folder from a Mac, or an iPhone backup. Larkvault only reads it; nothing leaves this computer."
                            color: Theme.successText
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: steps.implicitHeight + 2 * Theme.spacingMedium
                radius: Theme.radius
                color: Theme.surface
                border.color: Theme.boxBorder
                ColumnLayout {
                    id: steps
                    anchors.fill: parent
                    anchors.margins: Theme.spacingMedium
                    spacing: Theme.spacingMedium
                    Repeater {
                        model: [
                            "Copy the Messages folder (~/Library/Messages) from your Mac, or make an iPhone backup",
                            "Click \"Choose Folder…\" below and select that folder",
                            "Larkvault opens it read-only — nothing is changed"
                        ]
                        delegate: RowLayout {
                            required property string modelData
                            required property int index
                            Layout.fillWidth: true
                            spacing: Theme.spacingMedium
                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                Layout.preferredWidth: Theme.stepBadgeSize
                                Layout.preferredHeight: Theme.stepBadgeSize
                                radius: Theme.radiusSmall
                                color: Theme.stepBadge
                                Label {
                                    anchors.centerIn: parent
                                    text: index + 1
                                    color: Theme.textOnPrimary
                                    font.pixelSize: Theme.fontSmall
                                    font.bold: true
                                }
                            }
                            Label {
                                Layout.fillWidth: true
                                text: modelData
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing
                PrimaryButton {
                    id: chooseButton
                    objectName: UiKeys.permissionChooseFolderButton
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1 // the two share the row equally
                    text: "Choose Folder…"
                    icon.name: "folder-open"
                    focus: true
                    KeyNavigation.tab: tryAgainButton
                    onClicked: screen.appState.chooseMessagesFolder()
                }
                Button {
                    id: tryAgainButton
                    objectName: UiKeys.permissionTryAgainButton
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Try Again"
                    icon.name: "view-refresh"
                    background: Rectangle {
                        implicitHeight: Theme.buttonHeight
                        radius: Theme.radius
                        color: tryAgainButton.down ? Theme.neutralContainer : Theme.surface
                        border.color: tryAgainButton.visualFocus ? Theme.text : Theme.primary
                    }
                    KeyNavigation.tab: chooseButton
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: screen.appState.tryAgain()
                }
            }
        }
    }

    BackupDialogs {
        anchors.fill: parent
        opening: screen.appState.backupOpening
    }

    // The message bar: the failure text and the reason, at the bottom for a while.
    Rectangle {
        id: bar
        objectName: UiKeys.permissionMessageBar
        property bool shown: false
        property string reason
        readonly property string text: "No Messages library could be read there yet. Choose its folder and try again."
                                       + (reason === "" ? "" : "\n" + reason)
        visible: shown
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: Theme.spacingLarge }
        implicitHeight: barText.implicitHeight + 2 * Theme.spacingMedium
        radius: Theme.radius
        color: Theme.messageBar
        Label {
            id: barText
            anchors.fill: parent
            anchors.margins: Theme.spacingMedium
            text: bar.text
            color: Theme.messageBarText
            wrapMode: Text.Wrap
        }
        Timer {
            id: hideBar
            interval: 6000
            onTriggered: bar.shown = false
        }
    }
}
