import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// One message: day heading when it starts a day, sender, the bubble, then its time.
ColumnLayout {
    id: row
    required property var rowId
    required property string text
    required property bool isFromMe
    required property date date
    required property var senderName
    required property var attachmentInfo
    required property bool isEdited
    required property bool isUnsent
    required property bool startsDay
    property bool isGroup: false
    property string displayName

    readonly property bool hasText: text.trim() !== ""
    readonly property bool hasAttachment: attachmentInfo !== null && attachmentInfo !== undefined
                                          && attachmentInfo !== ""
    readonly property real maxBubbleWidth: width * 0.55
    readonly property int side: isFromMe ? Qt.AlignRight : Qt.AlignLeft

    objectName: UiKeys.messageBubble(rowId)
    spacing: 2

    DaySeparator {
        visible: row.startsDay
        Layout.fillWidth: true
        Layout.margins: 16
        day: row.date
    }

    Label {
        objectName: UiKeys.bubbleSender
        Layout.alignment: row.side
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        text: row.isFromMe ? "Me"
                           : (row.isGroup && row.senderName ? row.senderName : row.displayName)
        color: row.isUnsent ? Theme.unsentText : (row.isFromMe ? Theme.sentBubble : Theme.mutedText)
        font.pixelSize: 11
        font.bold: true
    }

    Rectangle {
        objectName: UiKeys.bubbleBox
        Layout.alignment: row.side
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.preferredWidth: Math.min(body.implicitWidth, row.maxBubbleWidth) + 24
        Layout.preferredHeight: body.implicitHeight + 16
        radius: 16
        color: row.isUnsent ? Theme.unsentBubble : (row.isFromMe ? Theme.sentBubble : Theme.receivedBubble)
        border.width: row.isUnsent ? 1 : 0
        border.color: Theme.bubbleBorder

        ColumnLayout {
            id: body
            x: 12
            y: 8
            width: parent.width - 24
            spacing: 4

            Label {
                visible: row.isUnsent
                text: "This message was unsent"
                color: Theme.faintText
                font.italic: true
                font.strikeout: true
                font.pixelSize: 13
            }
            Label {
                visible: !row.isUnsent && row.hasAttachment
                Layout.fillWidth: true
                Layout.maximumWidth: row.maxBubbleWidth
                text: "\u{1F4CE} " + (row.hasAttachment ? row.attachmentInfo : "")
                color: row.isFromMe ? Theme.sentBubbleSecondaryText : Theme.secondaryText
                font.italic: true
                wrapMode: Text.Wrap
            }
            Label {
                visible: !row.isUnsent && (row.hasText || !row.hasAttachment)
                Layout.fillWidth: true
                Layout.maximumWidth: row.maxBubbleWidth
                text: row.hasText ? row.text.trim() : "[no content]"
                color: row.isFromMe ? Theme.sentBubbleText : Theme.receivedBubbleText
                font.pixelSize: 14
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
    }

    Label {
        Layout.alignment: row.side
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        text: Formats.date(row.date, "jm")
              + (row.isEdited && !row.isUnsent ? "  <i><font color=\"#c7c7cc\">(edited)</font></i>" : "")
        textFormat: Text.StyledText
        color: row.isUnsent ? Theme.unsentText : Theme.mutedText
        font.pixelSize: 11
    }
}
