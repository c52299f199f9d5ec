import QtQuick
import Larkvault

// Clicks on an attachment: the left button previews a picture or opens a file, the right
// one asks for its menu. An attachment without a file takes no click.
MouseArea {
    id: gesture
    required property string path
    required property bool isPicture

    signal menuRequested(real x, real y)

    enabled: path !== ""
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    cursorShape: Qt.PointingHandCursor
    onClicked: mouse => {
        if (mouse.button === Qt.RightButton)
            gesture.menuRequested(mouse.x, mouse.y)
        else if (gesture.isPicture)
            AttachmentActions.preview(gesture.path)
        else
            AttachmentActions.open(gesture.path)
    }
}
