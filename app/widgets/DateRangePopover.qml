import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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

    function apply() {
        if (!picker.canApply)
            return
        popover.applied(picker.start, picker.end)
        popover.close()
    }
    function clear() {
        popover.cleared()
        popover.close()
    }

    padding: Theme.spacingLarge
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: {
        picker.open(popover.start, popover.end, popover.today)
        fromField.input.forceActiveFocus()
    }

    background: Rectangle {
        color: Theme.surface
        border.color: Theme.divider
        radius: Theme.radius
    }

    DateRangePicker { id: picker }

    contentItem: ColumnLayout {
        // The popup itself is no item: its content carries the key for lookups and dumps.
        objectName: UiKeys.dateRangePopover
        spacing: Theme.spacing

        RowLayout {
            spacing: Theme.spacingLarge
            DateRangeField {
                id: fromField
                Layout.preferredWidth: Theme.dateFieldWidth
                picker: picker
                which: DateRangePicker.From
                caption: "From"
                key: UiKeys.dateRangeFrom
                // An incomplete range moves on to the end date.
                onEntered: picker.canApply ? popover.apply() : toField.input.forceActiveFocus()
            }
            DateRangeField {
                id: toField
                Layout.preferredWidth: Theme.dateFieldWidth
                picker: picker
                which: DateRangePicker.To
                caption: "To"
                key: UiKeys.dateRangeTo
                onEntered: popover.apply()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }
        RowLayout {
            spacing: Theme.spacingLarge

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 0
                Repeater {
                    model: [
                        { name: "all-time", text: "All time" },
                        { name: "this-year", text: "This year" },
                        { name: "last-12-months", text: "Last 12 months" }
                    ]
                    Button {
                        id: preset
                        required property var modelData
                        objectName: UiKeys.dateRangePreset(modelData.name)
                        Layout.fillWidth: true
                        flat: true
                        text: modelData.text
                        contentItem: Label {
                            text: preset.text
                            font: preset.font
                            color: Theme.text
                            horizontalAlignment: Text.AlignLeft
                            verticalAlignment: Text.AlignVCenter
                        }
                        // "All time" is no range at all; the others only fill the fields.
                        onClicked: modelData.name === "all-time" ? popover.clear()
                                                                 : picker.choosePreset(modelData.name)
                    }
                }
            }
            ColumnLayout {
                objectName: UiKeys.dateRangeCalendar
                spacing: Theme.spacing

                RowLayout {
                    ToolButton {
                        objectName: UiKeys.dateRangePrevMonth
                        icon.name: "go-previous"
                        enabled: picker.canGoEarlier
                        onClicked: picker.showEarlierMonths()
                        Accessible.name: "Earlier months"
                        ToolTip.text: "Earlier months"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                    }
                    Item { Layout.fillWidth: true }
                    ToolButton {
                        objectName: UiKeys.dateRangeNextMonth
                        icon.name: "go-next"
                        enabled: picker.canGoLater
                        onClicked: picker.showLaterMonths()
                        Accessible.name: "Later months"
                        ToolTip.text: "Later months"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                    }
                }
                RowLayout {
                    spacing: Theme.spacingLarge
                    DateRangeMonthGrid {
                        Layout.alignment: Qt.AlignTop
                        month: picker.leftMonth
                        weekdays: picker.weekdays
                    }
                    DateRangeMonthGrid {
                        Layout.alignment: Qt.AlignTop
                        month: picker.rightMonth
                        weekdays: picker.weekdays
                    }
                }
                RowLayout {
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: UiKeys.dateRangeClear
                        text: "Clear"
                        onClicked: popover.clear()
                    }
                    Button {
                        objectName: UiKeys.dateRangeApply
                        text: "Apply"
                        highlighted: true
                        enabled: picker.canApply
                        onClicked: popover.apply()
                    }
                }
            }
        }
    }
}
