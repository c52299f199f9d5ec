import QtQuick
import QtQuick.Controls
import Larkvault

// The application root: the menu bar over the pages. The first page is the permission
// screen until the library can be read, then the home screen; the problem report is
// pushed over it.
Rectangle {
    id: root
    required property AppState appState

    color: Theme.window

    function showProblemReport() {
        if (pages.depth === 1)
            pages.push(reportPage)
    }
    function showAbout() {
        about.open()
    }

    AppMenuBar {
        id: menuBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        appState: root.appState
        onReportProblemRequested: root.showProblemReport()
        onAboutRequested: root.showAbout()
    }

    StackView {
        id: pages
        anchors { left: parent.left; right: parent.right; top: menuBar.bottom; bottom: parent.bottom }
        focus: true // the screen gets the keyboard from the start
        // Pages change at once: a half-slid page is never what the user looks at.
        pushEnter: null
        pushExit: null
        popEnter: null
        popExit: null
        initialItem: Loader {
            focus: true
            sourceComponent: root.appState.databaseOpened ? home : permission
        }
    }

    AboutDialog {
        id: about
        anchors.centerIn: parent
    }

    // Attachment actions and the reply hand-off, over whatever page is shown.
    PreviewWindow {}
    ReplyDialog {}
    AttachmentNotice {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingLarge
    }

    Component {
        id: home
        HomeScreen {
            appState: root.appState
            onReportProblemRequested: root.showProblemReport()
        }
    }
    Component {
        id: permission
        PermissionScreen { appState: root.appState }
    }
    Component {
        id: reportPage
        ProblemReportScreen {
            appState: root.appState
            onDone: pages.pop()
        }
    }
}
