import QtQuick
import QtQuick.Controls
import Larkvault

// The attachments of the library and how reading their text went.
Dialog {
    id: dialog
    required property AppState appState
    modal: true
}
