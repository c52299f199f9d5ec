import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The menu bar at the top of the window. Attachments… and Find Next/Previous run
// whatever the shown screen registered in the menu holders, and are disabled without.
MenuBar {
    id: bar
    objectName: UiKeys.menuBar
    required property AppState appState
    signal reportProblemRequested()
    signal aboutRequested()

    // A menu entry with its shortcut written the platform's way on the right.
    component ShortcutItem: MenuItem {
        id: entry
        contentItem: RowLayout {
            spacing: Theme.spacingLarge
            Label {
                Layout.fillWidth: true
                text: entry.text
                font: entry.font
                color: entry.highlighted ? Theme.textOnPrimary : entry.enabled ? Theme.text : Theme.mutedText
                elide: Text.ElideRight
            }
            Label {
                visible: text !== ""
                text: entry.action ? ShortcutText.of(entry.action.shortcut) : ""
                font.pixelSize: Theme.fontSmall
                color: entry.highlighted ? Theme.textOnPrimary : Theme.mutedText
            }
        }
    }
    // Menus carry their key on the title in the bar.
    component KeyedMenu: Menu {
        property string key
    }

    delegate: MenuBarItem {
        objectName: menu ? menu.key : ""
        implicitHeight: Theme.menuBarHeight
    }

    background: Rectangle {
        implicitHeight: Theme.menuBarHeight
        color: Theme.menuBar
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Theme.divider
        }
    }

    KeyedMenu {
        key: UiKeys.menuFile
        title: "File"
        // A submenu's entry in its parent menu carries the submenu's key.
        delegate: MenuItem { objectName: subMenu && subMenu.key ? subMenu.key : "" }
        onAboutToShow: bar.appState.recentExports.refresh()

        ShortcutItem {
            objectName: UiKeys.menuOpen
            action: Action {
                text: "Open…"
                shortcut: "Ctrl+O"
                onTriggered: bar.appState.chooseMessagesFolder()
            }
        }
        KeyedMenu {
            id: recentMenu
            key: UiKeys.menuOpenRecent
            title: "Open Recent"

            Instantiator {
                // Newest first, as the list is kept; one disabled entry when it is empty.
                model: bar.appState.recentExports.paths.length > 0 ? bar.appState.recentExports.paths : [""]
                delegate: MenuItem {
                    required property string modelData
                    required property int index
                    objectName: modelData === "" ? UiKeys.menuNoRecentDocuments : UiKeys.menuRecentExport(modelData)
                    text: modelData === "" ? "No Recent Documents" : bar.appState.recentExports.labels[index]
                    enabled: modelData !== ""
                    onTriggered: bar.appState.recentExports.open(modelData)
                }
                onObjectAdded: (index, entry) => recentMenu.insertItem(index, entry)
                onObjectRemoved: (index, entry) => recentMenu.removeItem(entry)
            }
        }
        MenuSeparator {}
        ShortcutItem {
            objectName: UiKeys.menuAttachments
            enabled: AttachmentsMenuAction.hasAction
            text: "Attachments…"
            onTriggered: AttachmentsMenuAction.trigger()
        }
        MenuSeparator {}
        ShortcutItem {
            objectName: UiKeys.menuQuit
            action: Action {
                text: "Quit"
                shortcut: "Ctrl+Q"
                onTriggered: Qt.quit()
            }
        }
    }

    KeyedMenu {
        key: UiKeys.menuEdit
        title: "Edit"
        delegate: MenuItem { objectName: subMenu && subMenu.key ? subMenu.key : "" }

        KeyedMenu {
            key: UiKeys.menuFind
            title: "Find"

            ShortcutItem {
                objectName: UiKeys.menuFindNext
                action: Action {
                    text: "Find Next"
                    shortcut: "Ctrl+G"
                    enabled: FindMenuAction.hasNext
                    onTriggered: FindMenuAction.triggerNext()
                }
            }
            ShortcutItem {
                objectName: UiKeys.menuFindPrevious
                action: Action {
                    text: "Find Previous"
                    shortcut: "Shift+Ctrl+G"
                    enabled: FindMenuAction.hasPrevious
                    onTriggered: FindMenuAction.triggerPrevious()
                }
            }
        }
    }

    KeyedMenu {
        key: UiKeys.menuHelp
        title: "Help"

        ShortcutItem {
            objectName: UiKeys.menuReportProblem
            text: "Report a Problem…"
            onTriggered: bar.reportProblemRequested()
        }
        ShortcutItem {
            objectName: UiKeys.menuAbout
            text: "About Larkvault"
            onTriggered: bar.aboutRequested()
        }
    }
}
