import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault
import "../days.js" as Days

// A day heading: "Today", "Yesterday", the weekday this week, else the full date.
RowLayout {
    id: separator
    required property date day

    function dayText(when) {
        const days = Days.daysAgo(when)
        if (days === 0)
            return "Today"
        if (days === 1)
            return "Yesterday"
        if (days > 6)
            return Formats.date(when, "yMMMEd")
        return Formats.pattern(when, "EEEE")
    }

    spacing: 10
    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }
    Label {
        text: separator.dayText(separator.day)
        color: Theme.mutedText
        font.pixelSize: 11
        font.weight: Font.Medium
    }
    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }
}
