import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// One message: day heading when it starts a day, the quoted message it replies to,
// sender, the bubble with its reactions, then its time and notes, and notices of
// reactions to messages not shown. A group event is a centred notice without a bubble.
// What it shows is decided by the model's roles; this only places it.
ColumnLayout {
    id: row
    required property var rowId
    required property bool isFromMe
    required property date date
    required property var attachmentPath
    required property bool isEdited
    required property bool isUnsent
    required property bool isFocused
    required property bool startsDay
    required property var sharedLinkUrl
    required property string senderLabel
    required property string content
    required property string pictureSource
    required property string fileLabel
    required property string fileIcon
    required property string richText
    required property string timeText
    required property real textWidth
    required property string kind
    required property string noticeText
    required property var reactionChips
    required property var replyHeader
    required property var appCard
    required property string effectNote
    required property string voiceLabel
    required property string serviceMark
    required property var strayNotices
    required property var attachmentItems
    property string displayName

    // The reply header asks for the message it quotes.
    signal originalRequested(var rowId)

    readonly property string path: attachmentPath ? attachmentPath : ""
    readonly property bool isNotice: kind === "notice"
    readonly property real maxBubbleWidth: width * Theme.bubbleWidthShare
    readonly property real maxContentWidth: maxBubbleWidth - 2 * Theme.bubblePadding
    readonly property int side: isFromMe ? Qt.AlignRight : Qt.AlignLeft
    readonly property color fill: isUnsent ? Theme.unsentBubble
                                           : (isFromMe ? Theme.sentBubble : Theme.receivedBubble)

    // Waiting in the list's pool to show another message, it answers to no key.
    property bool pooled: false

    objectName: pooled ? "" : UiKeys.messageBubble(rowId)
    spacing: 2

    ListView.onPooled: {
        pooled = true
        menus.close()
    }
    ListView.onReused: pooled = false

    // Made only where a day starts.
    Loader {
        active: row.startsDay
        visible: active
        Layout.fillWidth: true
        Layout.margins: Theme.spacingLarge
        sourceComponent: DaySeparator {
            day: row.date
        }
    }

    Label {
        objectName: UiKeys.bubbleNotice
        visible: row.isNotice
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: Theme.spacing
        Layout.bottomMargin: Theme.spacing
        Layout.maximumWidth: row.width - 2 * Theme.spacingLarge
        text: row.noticeText
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font.pixelSize: 11
        font.weight: Font.Medium
    }

    Loader {
        active: row.replyHeader !== null && row.replyHeader !== undefined && !row.isNotice
        visible: active
        Layout.alignment: row.side
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        Layout.maximumWidth: row.maxBubbleWidth
        sourceComponent: BubbleReplyHeader {
            reply: row.replyHeader
            maxWidth: row.maxBubbleWidth
            onOpenRequested: rowId => row.originalRequested(rowId)
        }
    }

    Label {
        objectName: UiKeys.bubbleSender
        visible: !row.isNotice
        Layout.alignment: row.side
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        text: row.senderLabel !== "" ? row.senderLabel : row.displayName
        textFormat: Text.PlainText
        color: row.isUnsent ? Theme.unsentText : (row.isFromMe ? Theme.senderOwnText : Theme.mutedText)
        font.pixelSize: Theme.fontSmall
        font.bold: true
    }

    Item {
        id: box
        objectName: UiKeys.bubbleBox
        visible: !row.isNotice
        Layout.alignment: row.side
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        Layout.preferredWidth: Math.min(body.implicitWidth, row.maxContentWidth) + 2 * Theme.bubblePadding
        Layout.preferredHeight: body.implicitHeight + Theme.spacing * 2

        // The reply gesture: a right click anywhere on the bubble.
        MouseArea {
            id: replyGesture
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: mouse => menus.popupReply(replyGesture, mouse.x, mouse.y)
        }

        BubbleShape {
            anchors.fill: parent
            visible: row.isFocused && !row.isUnsent
            color: Theme.focusBorder
            tailRight: row.isFromMe
        }
        BubbleShape {
            anchors.fill: parent
            anchors.margins: row.isFocused && !row.isUnsent ? Theme.focusBorderWidth : 0
            radius: Theme.bubbleRadius - anchors.margins
            tailRadius: Math.max(Theme.bubbleTailRadius - anchors.margins, 1)
            color: row.fill
            tailRight: row.isFromMe
            hasTail: !row.isUnsent
        }
        Rectangle {
            visible: row.isUnsent
            anchors.fill: parent
            radius: Theme.bubbleRadius
            color: "transparent"
            border.width: Theme.unsentBorderWidth
            border.color: Theme.bubbleBorder
        }

        ColumnLayout {
            id: body
            x: Theme.bubblePadding
            y: Theme.spacing
            width: parent.width - 2 * Theme.bubblePadding
            spacing: Theme.spacingSmall

            Label {
                objectName: UiKeys.bubbleUnsent
                visible: row.isUnsent
                text: "This message was unsent"
                color: Theme.unsentText
                font.italic: true
                font.strikeout: true
                font.pixelSize: Theme.unsentFont
            }

            Loader {
                active: !row.isUnsent && row.kind === "app"
                visible: active
                Layout.fillWidth: true
                Layout.maximumWidth: row.maxContentWidth
                sourceComponent: BubbleAppCard {
                    app: row.appCard
                    isSent: row.isFromMe
                }
            }

            Loader {
                id: attachment
                active: !row.isUnsent && row.content !== ""
                visible: active
                Layout.maximumWidth: row.maxContentWidth
                sourceComponent: row.content === "picture" ? pictureView
                               : row.content === "link" ? linkView
                               : row.content === "voice" ? voiceView
                               : row.content === "attachments" ? attachmentsView : fileView

                // The attachment gesture layer: only for a message with one file; several
                // take their clicks each.
                AttachmentGesture {
                    id: attachmentGesture
                    anchors.fill: parent
                    enabled: row.path !== "" && row.content !== "attachments"
                    path: row.path
                    isPicture: row.content === "picture"
                    onMenuRequested: (x, y) => menus.popupAttachment(attachmentGesture, x, y, row.path)
                }
            }

            // Sized by the width measured in C++, so the text is laid out once, at its
            // final width, and its height is right before the list places the row.
            Item {
                visible: !row.isUnsent && row.richText !== ""
                Layout.fillWidth: true
                Layout.maximumWidth: row.maxContentWidth
                // Also its width before the layout sets one, so the text is never laid
                // out at no width. One pixel spare keeps the last word on its line.
                implicitWidth: Math.min(row.textWidth + 1, row.maxContentWidth)
                implicitHeight: messageText.height

                TextEdit {
                    id: messageText
                    objectName: UiKeys.bubbleText
                    width: parent.width
                    text: row.richText
                    textFormat: TextEdit.RichText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: row.isFromMe ? Theme.sentBubbleText : Theme.receivedBubbleText
                    selectionColor: row.isFromMe ? Theme.sentBubbleText : Theme.primary
                    selectedTextColor: row.isFromMe ? Theme.sentBubble : Theme.textOnPrimary
                    font.pixelSize: Theme.bubbleFont
                    onLinkActivated: link => AttachmentActions.openLink(link)

                    HoverHandler {
                        cursorShape: messageText.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
                    }
                    // The selection commands, then the reply command.
                    MouseArea {
                        id: textGesture
                        anchors.fill: parent
                        acceptedButtons: Qt.RightButton
                        onClicked: mouse => menus.popupText(textGesture, mouse.x, mouse.y)
                    }
                }
            }
        }

        BubbleMenus {
            id: menus
            textItem: messageText
        }
    }

    // On the bubble's lower edge, as reactions are placed on a message.
    BubbleReactions {
        visible: !row.isNotice && row.reactionChips.length > 0
        chips: row.reactionChips
        Layout.alignment: row.side
        Layout.topMargin: -Theme.spacing
        Layout.leftMargin: Theme.spacingLarge + Theme.spacing
        Layout.rightMargin: Theme.spacingLarge + Theme.spacing
    }

    RowLayout {
        visible: !row.isNotice
        Layout.alignment: row.side
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        spacing: Theme.spacingSmall
        Label {
            objectName: UiKeys.bubbleTime
            text: row.timeText
            color: row.isUnsent ? Theme.unsentText : Theme.mutedText
            font.pixelSize: Theme.fontSmall
        }
        Label {
            objectName: UiKeys.bubbleEdited
            visible: row.isEdited && !row.isUnsent
            text: "(edited)"
            color: Theme.editedText
            font.italic: true
            font.pixelSize: Theme.fontSmall
        }
        Label {
            objectName: UiKeys.bubbleService
            visible: text !== ""
            text: row.serviceMark
            color: Theme.serviceMark
            font.pixelSize: Theme.fontSmall
            font.bold: true
        }
        Label {
            objectName: UiKeys.bubbleEffect
            visible: text !== ""
            text: row.effectNote
            color: Theme.mutedText
            font.italic: true
            font.pixelSize: Theme.fontSmall
        }
    }

    Repeater {
        model: row.strayNotices
        delegate: Label {
            required property string modelData
            objectName: UiKeys.bubbleStrayReaction
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: row.width - 2 * Theme.spacingLarge
            text: modelData
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.mutedText
            font.italic: true
            font.pixelSize: Theme.fontSmall
        }
    }

    Component {
        id: pictureView
        BubblePicture {
            source: row.pictureSource
            maxWidth: row.maxContentWidth
            label: row.fileLabel
            iconName: row.fileIcon
            isSent: row.isFromMe
            frameColor: row.fill
        }
    }
    Component {
        id: linkView
        BubbleLink {
            url: row.sharedLinkUrl
            isSent: row.isFromMe
        }
    }
    Component {
        id: voiceView
        BubbleVoice {
            label: row.voiceLabel
            isSent: row.isFromMe
            onPlayRequested: AttachmentActions.open(row.path)
        }
    }
    Component {
        id: attachmentsView
        BubbleAttachments {
            items: row.attachmentItems
            maxWidth: row.maxContentWidth
            isSent: row.isFromMe
            frameColor: row.fill
            onMenuRequested: (item, x, y, path) => menus.popupAttachment(item, x, y, path)
        }
    }
    Component {
        id: fileView
        BubbleFileRow {
            label: row.fileLabel
            iconName: row.fileIcon
            isSent: row.isFromMe
        }
    }
}
