import QtQuick
import QtQuick.Controls
import Larkvault

// The bubble's pop-up menus: the reply command, the text's selection commands, and the
// attachment's actions. A menu is made when it pops up and goes when it closes, so a
// bubble costs no menu until one is asked for; it belongs to the bubble, so its items
// run nothing once the bubble has gone.
Item {
    id: menus
    // The attachment whose menu is open: a bubble may hold several.
    property string attachmentPath
    property TextEdit textItem: null
    property Menu openMenu: null

    // Before the bubble shows another message: its menu would act on that one.
    function close() {
        if (openMenu)
            openMenu.close()
    }

    // Each at the pointer: the item clicked and the click's place in it.
    function popupReply(item, x, y) {
        if (HandOff.available)
            popup(replyMenu, item, x, y)
    }
    function popupText(item, x, y) {
        popup(textMenu, item, x, y)
    }
    function popupAttachment(item, x, y, path) {
        menus.attachmentPath = path
        if (path !== "")
            popup(attachmentMenu, item, x, y)
    }
    function popup(component, item, x, y) {
        const menu = component.createObject(menus)
        menu.closed.connect(menu.destroy)
        menus.openMenu = menu // becomes null once the menu is gone
        menu.popup(item, x, y)
    }

    Component {
        id: replyMenu
        Menu {
            MenuItem {
                objectName: UiKeys.replyInMessagesMenuItem
                text: HandOff.menuText
                onTriggered: HandOff.requestConfirmation()
            }
        }
    }

    Component {
        id: textMenu
        Menu {
            MenuItem {
                objectName: UiKeys.textMenuCopy
                text: "Copy"
                enabled: menus.textItem !== null && menus.textItem.selectedText !== ""
                onTriggered: menus.textItem.copy()
            }
            MenuItem {
                objectName: UiKeys.textMenuSelectAll
                text: "Select All"
                onTriggered: menus.textItem.selectAll()
            }
            MenuSeparator {
                visible: HandOff.available
                height: visible ? implicitHeight : 0
            }
            MenuItem {
                objectName: UiKeys.textMenuReply
                visible: HandOff.available
                height: visible ? implicitHeight : 0
                text: HandOff.menuText
                onTriggered: HandOff.requestConfirmation()
            }
        }
    }

    Component {
        id: attachmentMenu
        Menu {
            MenuItem {
                objectName: UiKeys.attachmentMenuOpen
                text: "Open"
                onTriggered: AttachmentActions.run("open", menus.attachmentPath)
            }
            MenuItem {
                objectName: UiKeys.attachmentMenuPreview
                text: "Preview"
                onTriggered: AttachmentActions.run("quicklook", menus.attachmentPath)
            }
            MenuItem {
                objectName: UiKeys.attachmentMenuSave
                text: "Save a copy\u2026"
                onTriggered: AttachmentActions.run("save", menus.attachmentPath)
            }
            MenuItem {
                objectName: UiKeys.attachmentMenuReveal
                text: "Show in Folder"
                onTriggered: AttachmentActions.run("reveal", menus.attachmentPath)
            }
        }
    }
}
