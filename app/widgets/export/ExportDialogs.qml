import QtQuick
import Larkvault

// What an export from the window shows outside the chat header: the save dialog, the
// outcome's dialogs and the "Export cancelled" notice at the bottom of the window.
Item {
    id: dialogs
    required property AppState appState
    readonly property ExportOutcome outcome: appState.exports.outcome

    ExportFileDialog { saveDialog: dialogs.appState.saveDialog }
    ExportResultDialog { outcome: dialogs.outcome }
    ExportProblemDialog { outcome: dialogs.outcome }
    ExportNoticeBar {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingLarge
        outcome: dialogs.outcome
    }
}
