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
    Behavior on color { ColorAnimation { duration: Theme.themeChangeDuration } }

    // The Basic style's controls keep a light palette of their own; the system's colours
    // are handed down from here so that a dark desktop gets dark controls too.
    palette {
        window: Theme.palette.window
        windowText: Theme.palette.windowText
        base: Theme.palette.base
        alternateBase: Theme.palette.alternateBase
        text: Theme.palette.text
        button: Theme.palette.button
        buttonText: Theme.palette.buttonText
        placeholderText: Theme.palette.placeholderText
        highlight: Theme.palette.highlight
        highlightedText: Theme.palette.highlightedText
        light: Theme.palette.light
        midlight: Theme.palette.midlight
        mid: Theme.controlBorder
        dark: Theme.palette.dark
        shadow: Theme.palette.shadow
        disabled.windowText: Theme.disabledPalette.windowText
        disabled.text: Theme.disabledPalette.text
        disabled.buttonText: Theme.disabledPalette.buttonText
        disabled.placeholderText: Theme.disabledPalette.placeholderText
    }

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

    // Exports: the save dialog, the outcome's dialogs and the "Export cancelled" notice.
    Loader {
        anchors.fill: pages
        active: root.appState.databaseOpened
        sourceComponent: ExportDialogs { appState: root.appState }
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
