import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkvault

// The chat header's export controls: the export-folder button, "Export:" and one button
// per format. A large or range-limited export asks first.
RowLayout {
    id: controls
    required property ExportProvider exports
    property string displayName

    spacing: Theme.spacingSmall

    function exportAs(format, label) {
        const prompt = controls.exports.exportPrompt(label)
        if (prompt)
            promptDialog.ask(format, prompt)
        else
            controls.exports.startExport(format, controls.displayName, false)
    }

    ToolButton {
        objectName: UiKeys.openExportFolder
        Layout.preferredWidth: Theme.exportButtonHeight
        Layout.preferredHeight: Theme.exportButtonHeight
        icon.name: "folder-open"
        icon.width: Theme.iconSize
        icon.height: Theme.iconSize
        icon.color: Theme.secondaryText
        display: AbstractButton.IconOnly
        text: "Open the folder your exports are saved in"
        ToolTip.visible: hovered
        ToolTip.text: text
        onClicked: controls.exports.outcome.openExportFolder()
    }
    Label {
        text: "Export:"
        color: Theme.secondaryText
        font.pixelSize: Theme.captionFont
    }
    Repeater {
        model: [
            { label: "CSV", format: "csv", iconName: "x-office-spreadsheet", key: UiKeys.exportCsvButton },
            { label: "HTML", format: "html", iconName: "text-html", key: UiKeys.exportHtmlButton },
            { label: "PDF", format: "pdf", iconName: "application-pdf", key: UiKeys.exportPdfButton },
            { label: "TXT", format: "txt", iconName: "text-x-generic", key: UiKeys.exportTxtButton }
        ]
        delegate: ExportFormatButton {
            required property var modelData
            objectName: modelData.key
            text: modelData.label
            icon.name: modelData.iconName
            tint: modelData.format === "csv" ? Theme.exportCsv
                : modelData.format === "html" ? Theme.exportHtml
                : modelData.format === "pdf" ? Theme.exportPdf : Theme.exportTxt
            enabled: controls.exports.canExport
            onClicked: controls.exportAs(modelData.format, modelData.label)
        }
    }

    ExportPromptDialog {
        id: promptDialog
        onChosen: (format, whole) => controls.exports.startExport(format, controls.displayName, whole)
        onDeclined: controls.exports.outcome.showCancelled()
    }
}
