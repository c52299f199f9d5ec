import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The quoted message a reply answers, above its bubble. It opens the original by click,
// Enter or Space; an original that is gone is quoted without a way to open it.
Item {
    id: header
    required property var reply
    required property real maxWidth

    readonly property bool opens: reply.originalRowId !== null && reply.originalRowId !== undefined

    signal openRequested(var rowId)

    objectName: UiKeys.bubbleReplyHeader
    implicitWidth: Math.min(quote.implicitWidth + bar.width + Theme.spacing, maxWidth)
    implicitHeight: quote.implicitHeight + Theme.spacingSmall
    activeFocusOnTab: opens

    Accessible.role: opens ? Accessible.Button : Accessible.StaticText
    Accessible.name: reply.accessibleName
    Accessible.onPressAction: if (header.opens) header.openRequested(header.reply.originalRowId)

    Keys.onPressed: event => {
        if (header.opens && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                             || event.key === Qt.Key_Space)) {
            header.openRequested(header.reply.originalRowId)
            event.accepted = true
        }
    }

    Rectangle {
        id: bar
        width: 3
        height: parent.height
        radius: 1
        color: header.activeFocus ? Theme.focusBorder : Theme.divider
    }
    RowLayout {
        id: quote
        x: bar.width + Theme.spacing
        width: parent.width - x
        spacing: Theme.spacingSmall
        Label {
            visible: text !== ""
            text: header.reply.sender
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font.pixelSize: Theme.fontSmall
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            text: header.reply.line
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.secondaryText
            font.pixelSize: Theme.fontSmall
            font.italic: !header.opens
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: header.opens
        cursorShape: Qt.PointingHandCursor
        onClicked: header.openRequested(header.reply.originalRowId)
    }
}
