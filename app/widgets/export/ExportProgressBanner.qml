import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// Above the conversation while an export runs: a spinner and what the export is doing,
// with a progress bar once the writer reports how far it is.
Rectangle {
    id: banner
    objectName: UiKeys.exportProgressBanner
    required property ExportProvider exports
    readonly property string text: exports.exportStatusText
    readonly property bool measured: exports.exportProgress !== undefined

    visible: exports.isExporting
    implicitHeight: visible ? Theme.exportBannerHeight : 0
    color: Theme.exportBanner

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        spacing: Theme.spacing

        BusyIndicator {
            Layout.preferredWidth: Theme.iconMedium
            Layout.preferredHeight: Theme.iconMedium
            running: banner.visible
        }
        Label {
            Layout.fillWidth: true
            text: banner.text
            color: Theme.exportBannerText
            elide: Text.ElideRight
        }
        ProgressBar {
            Layout.preferredWidth: Theme.exportProgressWidth
            visible: banner.measured
            from: 0
            to: 1
            value: banner.measured ? banner.exports.exportProgress : 0
        }
    }
}
