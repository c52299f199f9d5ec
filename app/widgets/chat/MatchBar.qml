import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// Where the focused message stands among this conversation's search hits, with steps to
// the previous and next hit; the steps are also Edit › Find Next / Find Previous.
Rectangle {
    id: bar
    required property SearchProvider search
    required property MessageListProvider messages

    readonly property string text: steps.label
    readonly property var goNext: function() { steps.next() }
    readonly property var goPrevious: function() { steps.previous() }

    // Hands the current steps to the menu bar after this frame, while the bar is shown.
    function publish() {
        Qt.callLater(function() {
            if (bar.visible && steps.hasMatches)
                FindMenuAction.set(steps.canNext ? bar.goNext : null,
                                   steps.canPrevious ? bar.goPrevious : null)
            else
                FindMenuAction.set(null, null)
        })
    }

    objectName: UiKeys.matchBar
    visible: steps.hasMatches
    implicitHeight: visible ? row.implicitHeight + 2 * Theme.spacingSmall : 0
    color: Theme.matchBarBackground

    MatchSteps {
        id: steps
        search: bar.search
        messages: bar.messages
        onChanged: bar.publish()
    }
    onVisibleChanged: publish()
    Component.onCompleted: publish()
    Component.onDestruction: FindMenuAction.set(null, null)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingSmall
        spacing: Theme.spacingSmall

        Label {
            Layout.fillWidth: true
            text: bar.text
            elide: Text.ElideRight
            color: Theme.secondaryText
            font.pixelSize: Theme.fontSmall
        }
        MatchStepButton {
            objectName: UiKeys.matchPrevious
            icon.name: "go-up"
            tip: "Previous match (" + ShortcutText.of("Shift+Ctrl+G") + ")"
            enabled: steps.canPrevious
            onClicked: steps.previous()
        }
        MatchStepButton {
            objectName: UiKeys.matchNext
            icon.name: "go-down"
            tip: "Next match (" + ShortcutText.of("Ctrl+G") + ")"
            enabled: steps.canNext
            onClicked: steps.next()
        }
    }
}
