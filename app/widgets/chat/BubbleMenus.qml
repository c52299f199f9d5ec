import QtQuick
import QtQuick.Controls
import Larkvault

// The bubble's pop-up menus: the reply command, the text's selection commands, and the
// attachment's actions. Items run nothing once the bubble has gone.
Item {
    id: menus
    property string attachmentPath
    property TextEdit textItem: null

    // Each at the pointer: the item clicked and the click's place in it.
    function popupReply(item, x, y) {
        if (HandOff.available)
            replyMenu.popup(item, x, y)
    }
    function popupText(item, x, y) {
        textMenu.popup(item, x, y)
    }
    function popupAttachment(item, x, y) {
        if (menus.attachmentPath !== "")
            attachmentMenu.popup(item, x, y)
    }

    Menu {
        id: replyMenu
        MenuItem {
            objectName: UiKeys.replyInMessagesMenuItem
            text: HandOff.menuText
            onTriggered: HandOff.requestConfirmation()
        }
    }

    Menu {
        id: textMenu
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

    Menu {
        id: attachmentMenu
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
