import QtQuick
import Larkvault

// A rounded box whose bottom corner on the sender's side is tighter (Qt 6.4 rectangles
// have one radius, so a small square with the tight radius covers that corner).
Item {
    id: shape
    property color color
    property real radius: Theme.bubbleRadius
    property real tailRadius: Theme.bubbleTailRadius
    property bool tailRight: false
    property bool hasTail: true

    Rectangle {
        anchors.fill: parent
        radius: shape.radius
        color: shape.color
    }
    Rectangle {
        visible: shape.hasTail
        width: Math.min(shape.radius, parent.width / 2)
        height: Math.min(shape.radius, parent.height / 2)
        x: shape.tailRight ? parent.width - width : 0
        y: parent.height - height
        radius: shape.tailRadius
        color: shape.color
    }
}
