import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

Item {
    objectName: UiKeys.permissionScreen

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        RowLayout {
            spacing: 14
            Rectangle {
                width: 56; height: 56; radius: 14
                color: "#0a84ff"
                Label {
                    anchors.centerIn: parent
                    text: "\u{1F4AC}"
                    font.pixelSize: 28
                }
            }
            ColumnLayout {
                spacing: 4
                Label {
                    text: "Welcome to Larkvault"
                    font.pixelSize: 26
                    font.bold: true
                }
                Label {
                    text: "View, search, and export your iMessage & SMS conversations"
                    color: "#6e6e73"
                    font.pixelSize: 14
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: notice.implicitHeight + 24
            radius: 10
            color: "#e8f6ec"
            border.color: "#34c759"
            ColumnLayout {
                id: notice
                anchors.fill: parent
                anchors.margins: 12
                spacing: 2
                Label {
                    text: "\u{1F6E1} Full Disk Access Required"
                    font.bold: true
                    color: "#1d6b35"
                }
                Label {
                    text: "Permission needed to read your Messages. Data stays on your Mac."
                    color: "#1d6b35"
                }
            }
        }
    }
}
