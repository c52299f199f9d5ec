import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The attachment actions' notice at the bottom of the window: a missing file (it goes
// by itself) or a saved copy with "Open" (it stays until dismissed).
Rectangle {
    id: notice
    objectName: UiKeys.attachmentNotice
    visible: AttachmentActions.notice !== ""
    width: Math.min(parent.width - 2 * Theme.spacingLarge, Theme.noticeMaxWidth)
    height: content.implicitHeight + 2 * Theme.spacingMedium
    radius: Theme.radius
    color: Theme.noticeBox

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: Theme.spacingMedium
        spacing: Theme.spacing
        Label {
            Layout.fillWidth: true
            text: AttachmentActions.notice
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            color: Theme.noticeText
            font.pixelSize: Theme.fontBody
        }
        Button {
            objectName: UiKeys.attachmentNoticeAction
            visible: AttachmentActions.noticeAction !== ""
            text: AttachmentActions.noticeAction
            flat: true
            palette.buttonText: Theme.noticeAction
            onClicked: AttachmentActions.triggerNoticeAction()
        }
        ToolButton {
            objectName: UiKeys.attachmentNoticeClose
            icon.name: "window-close"
            icon.color: Theme.noticeText
            display: AbstractButton.IconOnly
            ToolTip.visible: hovered
            ToolTip.text: "Close"
            onClicked: AttachmentActions.dismissNotice()
        }
    }
}
