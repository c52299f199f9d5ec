import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// "Export cancelled" at the bottom of the window, with a close button; the outcome
// takes it away after a few seconds.
Rectangle {
    id: bar
    objectName: UiKeys.exportCancelledNotice
    required property ExportOutcome outcome
    readonly property string text: outcome.notice

    visible: text !== ""
    width: Theme.exportNoticeWidth
    implicitHeight: Theme.exportBannerHeight + Theme.spacing
    radius: Theme.radius
    color: Theme.exportNotice

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingSmall
        Label {
            Layout.fillWidth: true
            text: bar.text
            color: Theme.exportNoticeText
        }
        ToolButton {
            objectName: UiKeys.exportNoticeCloseButton
            icon.name: "window-close"
            icon.width: Theme.iconSize
            icon.height: Theme.iconSize
            icon.color: Theme.exportNoticeText
            display: AbstractButton.IconOnly
            text: "Close"
            onClicked: bar.outcome.dismiss()
        }
    }
}
