import QtQuick
import QtQuick.Controls
import Larkvault

// The title row of the export dialogs, in line with their text.
Label {
    leftPadding: Theme.spacingLarge
    rightPadding: Theme.spacingLarge
    topPadding: Theme.spacingLarge
    wrapMode: Text.Wrap
    font.pixelSize: Theme.headingFont
    font.weight: Font.DemiBold
}
