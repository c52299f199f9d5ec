import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The problem report: the user's sentence, the report exactly as it will be copied,
// and the copy button. Escape or Back leaves.
Page {
    id: screen
    objectName: UiKeys.reportProblemScreen
    required property AppState appState
    signal done()

    title: "Report a Problem"
    focus: true
    // Also when opened from a menu, which hands the keyboard back to where it was.
    StackView.onActivated: description.forceActiveFocus()
    padding: Theme.spacingLarge
    background: Rectangle { color: Theme.window }

    ProblemReport {
        id: report
        databasePath: screen.appState.databasePath
        description: description.text
    }

    Shortcut {
        sequence: "Escape"
        enabled: screen.StackView.status === StackView.Active
        onActivated: screen.done()
    }

    header: ToolBar {
        background: Rectangle {
            color: Theme.menuBar
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 1
                color: Theme.divider
            }
        }
        RowLayout {
            anchors.fill: parent
            spacing: Theme.spacing
            ToolButton {
                objectName: UiKeys.reportProblemBackButton
                text: "Back"
                icon.name: "go-previous"
                KeyNavigation.tab: description
                onClicked: screen.done()
            }
            Label {
                Layout.fillWidth: true
                text: screen.title
                font.pixelSize: Theme.headingFont
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingMedium

        Label {
            Layout.fillWidth: true
            text: "Tell us what you were doing, then copy the report below and paste it into an email."
            wrapMode: Text.Wrap
        }

        Label {
            text: "What were you doing?"
            font.weight: Font.DemiBold
        }
        ScrollView {
            Layout.fillWidth: true
            focus: true
            // Up to three lines, then it scrolls.
            Layout.preferredHeight: Math.min(description.implicitHeight, 3 * description.font.pixelSize * 1.5
                                             + description.topPadding + description.bottomPadding)
            TextArea {
                id: description
                objectName: UiKeys.reportProblemDescription
                focus: true
                placeholderText: "e.g. exported a conversation to PDF and it hung"
                wrapMode: TextEdit.Wrap
                KeyNavigation.priority: KeyNavigation.BeforeItem
                KeyNavigation.tab: copyButton
                background: Rectangle {
                    radius: Theme.radiusSmall
                    color: Theme.surface
                    border.color: description.activeFocus ? Theme.primary : Theme.boxBorder
                }
            }
        }

        RowLayout {
            spacing: Theme.spacing
            Label {
                text: "Report"
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
            }
            Label {
                text: "this is exactly what will be sent"
                color: Theme.mutedText
                font.pixelSize: Theme.fontSmall
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.surface
            border.color: Theme.boxBorder
            radius: Theme.radiusSmall
            ScrollView {
                anchors.fill: parent
                anchors.margins: 1
                TextArea {
                    objectName: UiKeys.reportProblemText
                    text: report.text
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnTab: false
                    font.family: Theme.monospaceFamily
                    font.pixelSize: Theme.reportFontSize
                    wrapMode: TextEdit.NoWrap
                    background: null
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing
            Label {
                Layout.fillWidth: true
                text: "No message text, contact names or phone numbers are included."
                color: Theme.mutedText
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
            }
            PrimaryButton {
                id: copyButton
                objectName: UiKeys.reportProblemCopyButton
                text: report.copied ? "Copied" : "Copy report"
                icon.name: report.copied ? "checkmark" : "edit-copy"
                KeyNavigation.tab: description
                onClicked: report.copy()
            }
        }
    }
}
