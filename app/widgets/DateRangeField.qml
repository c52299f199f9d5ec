import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// One typed date of the range popover: its caption, the field shaped by the picker
// while typing, and what is wrong with the date.
ColumnLayout {
    id: field
    required property DateRangePicker picker
    required property int which // DateRangePicker.From or DateRangePicker.To
    required property string caption
    required property string key
    property alias input: input

    // Enter in the field.
    signal entered()

    spacing: Theme.spacingSmall

    Label {
        text: field.caption
        color: Theme.secondaryText
        font.pixelSize: Theme.fontSmall
    }
    TextField {
        id: input
        objectName: field.key
        Layout.fillWidth: true
        placeholderText: "dd/mm/yyyy"
        inputMethodHints: Qt.ImhPreferNumbers
        text: field.which === DateRangePicker.From ? field.picker.fromText : field.picker.toText
        // The picker replaces the text; a wrong part is selected so the next key replaces it.
        onTextEdited: {
            const answer = field.picker.edit(field.which, text, cursorPosition)
            if (answer.selectionEnd > answer.selectionStart)
                select(answer.selectionStart, answer.selectionEnd)
            else
                cursorPosition = answer.cursor
        }
        onActiveFocusChanged: {
            if (!activeFocus) {
                field.picker.leave(field.which)
                cursorPosition = length
            }
        }
        onAccepted: field.entered()
    }
    Label {
        Layout.fillWidth: true
        Layout.minimumHeight: fontMetrics.height
        text: field.which === DateRangePicker.From ? field.picker.fromError : field.picker.toError
        color: Theme.errorText
        font.pixelSize: Theme.fontSmall
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        FontMetrics { id: fontMetrics; font.pixelSize: Theme.fontSmall }
    }
}
