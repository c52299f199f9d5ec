import QtQuick
import QtQuick.Controls
import Larkvault

// A picture attachment, decoded off the UI thread: a box with a ring while it loads, the
// picture at most 200 px high (or a square tile of cellSize, cropped, in a grid), or the
// file row when it is missing or cannot be decoded.
Item {
    id: picture
    required property string source
    required property real maxWidth
    required property string label
    required property string iconName
    required property bool isSent
    required property color frameColor
    property real cellSize: 0

    readonly property bool failed: image.status === Image.Error || image.status === Image.Null
    readonly property bool loading: image.status === Image.Loading

    implicitWidth: failed ? fallback.implicitWidth
                          : loading ? (cellSize > 0 ? cellSize : Theme.pictureLoadingMinWidth) : image.width
    implicitHeight: failed ? fallback.implicitHeight
                           : loading ? (cellSize > 0 ? cellSize : Theme.pictureLoadingHeight) : image.height

    Image {
        id: image
        // Never taller than the cap or wider than the bubble allows; small pictures keep their size.
        readonly property real naturalHeight: Math.min(Theme.pictureMaxHeight, implicitHeight)
        readonly property real ratio: implicitWidth / Math.max(implicitHeight, 1)
        objectName: UiKeys.bubblePicture
        visible: status === Image.Ready
        width: picture.cellSize > 0 ? picture.cellSize : Math.min(picture.maxWidth, naturalHeight * ratio)
        height: picture.cellSize > 0 ? picture.cellSize : width / Math.max(ratio, 0.0001)
        source: picture.source
        asynchronous: true
        cache: false // ImageUtils keeps the bytes
        fillMode: picture.cellSize > 0 ? Image.PreserveAspectCrop : Image.PreserveAspectFit
        sourceSize.height: Theme.pictureMaxHeight * 2
    }
    // Rounds the picture's corners with the bubble's own colour.
    Rectangle {
        visible: image.visible
        anchors.fill: image
        anchors.margins: -Theme.spacingSmall
        radius: Theme.pictureRadius + Theme.spacingSmall
        color: "transparent"
        border.width: Theme.spacingSmall
        border.color: picture.frameColor
    }
    Rectangle {
        objectName: UiKeys.bubblePictureLoading
        visible: picture.loading
        anchors.fill: parent
        radius: Theme.pictureRadius
        color: Theme.pictureLoadingBox
        BusyIndicator {
            anchors.centerIn: parent
            width: 28
            height: 28
            running: parent.visible
        }
    }
    BubbleFileRow {
        id: fallback
        visible: picture.failed
        width: picture.maxWidth
        label: picture.label
        iconName: picture.iconName
        isSent: picture.isSent
    }
}
