import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// Several attachments of one message: the pictures as a grid of square tiles, then the
// other files as rows. Each opens on its own: a picture in the preview panel, a file
// with the desktop's application; a right click gives that attachment's menu.
ColumnLayout {
    id: attachments
    required property var items
    required property real maxWidth
    required property bool isSent
    required property color frameColor

    readonly property var pictures: items.filter(item => item.source !== "")
    readonly property var files: items.filter(item => item.source === "")
    readonly property int columns: pictures.length <= 4 ? 2 : 3
    readonly property real cellSize: Math.min(Theme.pictureGridCell,
                                              (maxWidth - (columns - 1) * Theme.spacingSmall) / columns)

    signal menuRequested(Item item, real x, real y, string path)

    spacing: Theme.spacingSmall

    Grid {
        objectName: UiKeys.bubblePictureGrid
        visible: attachments.pictures.length > 0
        columns: attachments.columns
        spacing: Theme.spacingSmall

        Repeater {
            model: attachments.pictures
            delegate: Item {
                id: tile
                required property var modelData
                objectName: UiKeys.bubbleAttachment(modelData.index)
                implicitWidth: picture.implicitWidth
                implicitHeight: picture.implicitHeight
                width: implicitWidth
                height: implicitHeight
                BubblePicture {
                    id: picture
                    source: tile.modelData.source
                    maxWidth: attachments.cellSize
                    cellSize: attachments.cellSize
                    label: tile.modelData.label
                    iconName: tile.modelData.icon
                    isSent: attachments.isSent
                    frameColor: attachments.frameColor
                }
                AttachmentGesture {
                    anchors.fill: parent
                    path: tile.modelData.path
                    isPicture: true
                    onMenuRequested: (x, y) => attachments.menuRequested(tile, x, y, tile.modelData.path)
                }
            }
        }
    }
    Repeater {
        model: attachments.files
        delegate: Item {
            id: row
            required property var modelData
            objectName: UiKeys.bubbleAttachment(modelData.index)
            Layout.fillWidth: true
            implicitWidth: file.implicitWidth
            implicitHeight: file.implicitHeight
            BubbleFileRow {
                id: file
                width: parent.width
                label: row.modelData.label
                iconName: row.modelData.icon
                isSent: attachments.isSent
            }
            AttachmentGesture {
                anchors.fill: parent
                path: row.modelData.path
                isPicture: false
                onMenuRequested: (x, y) => attachments.menuRequested(row, x, y, row.modelData.path)
            }
        }
    }
}
