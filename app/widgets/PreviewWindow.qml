import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The floating preview of an attachment over a dimmed window: a title bar to drag it by,
// the picture (zoom with Ctrl and the wheel, pan by dragging) or why there is none, the
// attachment actions, and a grip to resize it. It opens where the last one was left.
Popup {
    id: panel
    objectName: UiKeys.previewWindow
    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    property real zoom: 1

    modal: true
    dim: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.previewDim }

    function place(rect) {
        x = rect.x
        y = rect.y
        width = rect.width
        height = rect.height
    }
    function geometry() { return Qt.rect(x, y, width, height) }

    Connections {
        target: AttachmentActions
        function onPreviewChanged() {
            if (AttachmentActions.previewPath !== "" && !panel.opened) {
                panel.zoom = 1
                panel.place(PreviewPlacement.initial(panel.windowWidth, panel.windowHeight))
                panel.open()
            } else if (AttachmentActions.previewPath === "" && panel.opened) {
                panel.close()
            }
        }
    }
    onClosed: AttachmentActions.closePreview()

    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: -Theme.previewShadowSize / 2
            anchors.topMargin: -Theme.previewShadowSize / 4
            radius: Theme.radiusLarge + Theme.previewShadowSize / 2
            color: Theme.previewShadow
            opacity: 0.5
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusLarge
            color: Theme.window
            border.width: 1
            border.color: Theme.divider
        }
    }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // Title bar: drag the panel by it.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.previewTitleHeight

                MouseArea {
                    property point pressedAt
                    property rect startedFrom
                    anchors.fill: parent
                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    onPressed: mouse => {
                        pressedAt = mapToItem(null, mouse.x, mouse.y)
                        startedFrom = panel.geometry()
                    }
                    onPositionChanged: mouse => {
                        const now = mapToItem(null, mouse.x, mouse.y)
                        panel.place(PreviewPlacement.moved(startedFrom, now.x - pressedAt.x, now.y - pressedAt.y,
                                                           panel.windowWidth, panel.windowHeight))
                    }
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacingMedium
                    anchors.rightMargin: Theme.spacingSmall
                    spacing: Theme.spacing
                    IconLabel {
                        icon.name: "transform-move"
                        icon.width: Theme.iconSize
                        icon.height: Theme.iconSize
                        icon.color: Theme.mutedText
                        display: AbstractButton.IconOnly
                    }
                    Label {
                        objectName: UiKeys.previewTitle
                        Layout.fillWidth: true
                        text: AttachmentActions.previewName
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.bold: true
                        font.pixelSize: Theme.fontBody
                    }
                    ToolButton {
                        objectName: UiKeys.previewClose
                        icon.name: "window-close"
                        display: AbstractButton.IconOnly
                        ToolTip.visible: hovered
                        ToolTip.text: "Close"
                        onClicked: panel.close()
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.divider
            }

            // Body
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true

                BusyIndicator {
                    anchors.centerIn: parent
                    running: AttachmentActions.previewLoading
                    visible: running
                }
                ColumnLayout {
                    objectName: UiKeys.previewNone
                    anchors.centerIn: parent
                    visible: !AttachmentActions.previewLoading
                             && (AttachmentActions.previewSource === "" || picture.status === Image.Error)
                    spacing: Theme.spacing
                    IconLabel {
                        Layout.alignment: Qt.AlignHCenter
                        icon.name: "text-x-generic"
                        icon.width: Theme.dialogIcon
                        icon.height: Theme.dialogIcon
                        icon.color: Theme.mutedText
                        display: AbstractButton.IconOnly
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "No preview available for this file"
                        font.pixelSize: Theme.headingFont
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Use Open to view it"
                        color: Theme.mutedText
                        font.pixelSize: Theme.captionFont
                    }
                }
                Flickable {
                    id: pan
                    anchors.fill: parent
                    anchors.margins: Theme.spacing
                    visible: picture.status === Image.Ready
                    contentWidth: Math.max(width, picture.fitWidth * panel.zoom)
                    contentHeight: Math.max(height, picture.fitHeight * panel.zoom)
                    boundsBehavior: Flickable.StopAtBounds

                    Image {
                        id: picture
                        objectName: UiKeys.previewImage
                        readonly property real fitScale: Math.min(pan.width / Math.max(implicitWidth, 1),
                                                                  pan.height / Math.max(implicitHeight, 1), 1)
                        readonly property real fitWidth: implicitWidth * fitScale
                        readonly property real fitHeight: implicitHeight * fitScale
                        width: fitWidth * panel.zoom
                        height: fitHeight * panel.zoom
                        x: (pan.contentWidth - width) / 2
                        y: (pan.contentHeight - height) / 2
                        source: AttachmentActions.previewSource
                        asynchronous: true
                        cache: false
                        fillMode: Image.PreserveAspectFit
                        sourceSize.width: 2800
                        sourceSize.height: 2800
                    }
                    WheelHandler {
                        acceptedModifiers: Qt.ControlModifier
                        onWheel: event => {
                            panel.zoom = Math.max(1, Math.min(8, panel.zoom * (event.angleDelta.y > 0 ? 1.25 : 0.8)))
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.divider
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: Theme.spacing
                Layout.rightMargin: Theme.previewGripSize
                spacing: Theme.spacing
                Item { Layout.fillWidth: true }
                Button {
                    objectName: UiKeys.previewSave
                    text: "Save a copy"
                    icon.name: "document-save"
                    onClicked: AttachmentActions.run("save", AttachmentActions.previewPath)
                }
                Button {
                    objectName: UiKeys.previewReveal
                    text: "Show in Folder"
                    icon.name: "folder"
                    onClicked: AttachmentActions.run("reveal", AttachmentActions.previewPath)
                }
                Button {
                    objectName: UiKeys.previewOpen
                    text: "Open"
                    highlighted: true
                    onClicked: AttachmentActions.run("open", AttachmentActions.previewPath)
                }
            }
        }


        // The resize grip: three diagonal strokes in the bottom-right corner.
        Item {
            objectName: UiKeys.previewGrip
            width: Theme.previewGripSize
            height: Theme.previewGripSize
            x: parent.width - width
            y: parent.height - height
            z: 1

            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    readonly property real step: 4.5 * (index + 1)
                    width: Math.SQRT2 * (step - 2)
                    height: Theme.previewGripStroke
                    x: Theme.previewGripSize - (step + 2) / 2 - width / 2
                    y: Theme.previewGripSize - (step + 2) / 2 - height / 2
                    rotation: -45
                    color: Theme.previewGrip
                    antialiasing: true
                }
            }
            MouseArea {
                property point pressedAt
                property rect startedFrom
                anchors.fill: parent
                cursorShape: Qt.SizeFDiagCursor
                onPressed: mouse => {
                    pressedAt = mapToItem(null, mouse.x, mouse.y)
                    startedFrom = panel.geometry()
                }
                onPositionChanged: mouse => {
                    const now = mapToItem(null, mouse.x, mouse.y)
                    panel.place(PreviewPlacement.resized(startedFrom, now.x - pressedAt.x, now.y - pressedAt.y,
                                                         panel.windowWidth, panel.windowHeight))
                }
            }
        }
    }
}
