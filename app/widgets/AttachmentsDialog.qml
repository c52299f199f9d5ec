import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The attachments of the library and how reading their text went.
Dialog {
    id: dialog
    required property AppState appState
    modal: true

    title: "Attachments"
    width: Theme.attachmentsDialogWidth
    height: Math.min(implicitHeight, parent ? parent.height - 2 * Theme.spacingLarge : implicitHeight)
    anchors.centerIn: parent
    closePolicy: Popup.CloseOnEscape
    focus: true

    onAboutToShow: report.load()

    AttachmentsReport {
        id: report
        // The state arrives after the dialog is made.
        index: dialog.appState ? dialog.appState.attachmentIndex : null
        conversations: dialog.appState ? dialog.appState.conversations : null
        messages: dialog.appState ? dialog.appState.messages : null
    }

    footer: DialogButtonBox {
        Button {
            objectName: UiKeys.attachmentIndexDetailsDone
            text: "Done"
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    contentItem: ScrollView {
        id: scroller
        focus: true
        clip: true
        contentWidth: availableWidth
        Keys.onReturnPressed: dialog.accept()
        Keys.onEnterPressed: dialog.accept()

        ColumnLayout {
            width: scroller.availableWidth
            spacing: Theme.spacingSmall

            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: report.progressLine
                wrapMode: Text.Wrap
                color: Theme.secondaryText
                font.pixelSize: Theme.fontSmall
            }
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                running: !report.loaded
                visible: running
            }
            Label {
                Layout.fillWidth: true
                Layout.bottomMargin: Theme.spacing
                visible: report.loaded
                text: report.lastRead
                color: Theme.secondaryText
                font.pixelSize: Theme.fontSmall
            }
            Repeater {
                model: report.loaded ? report.figures : null
                RowLayout {
                    id: figure
                    required property string label
                    required property string value
                    required property bool bold
                    required property bool indented
                    required property bool gapBefore
                    Layout.fillWidth: true
                    Layout.topMargin: gapBefore ? Theme.spacing : 0
                    Label {
                        Layout.fillWidth: true
                        Layout.leftMargin: figure.indented ? Theme.figureIndent : 0
                        text: figure.label
                        font.bold: figure.bold
                        font.pixelSize: Theme.fontBody
                        wrapMode: Text.Wrap
                    }
                    Label {
                        text: figure.value
                        font.bold: figure.bold
                        font.pixelSize: Theme.fontBody
                    }
                }
            }
            Repeater {
                model: report.loaded ? report.failures : null
                AttachmentFailureRow {
                    id: failure
                    Layout.fillWidth: true
                    onRevealClicked: report.reveal(failure.index)
                    // The dialog closes first; the conversation opens behind it.
                    onRowClicked: {
                        dialog.close()
                        report.openConversation(failure.index)
                    }
                }
            }
        }
    }
}
