import QtQuick
import QtQuick.Controls
import Larkvault

// Proposes a range of whole days; its host decides what applying and clearing do.
Popup {
    id: popover
    objectName: UiKeys.dateRangePopover

    // The range shown at opening (Date or undefined) and the present moment.
    property var start
    property var end
    property date today: new Date()

    signal applied(date start, date end)
    signal cleared()
}
