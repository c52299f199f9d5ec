pragma Singleton
import QtQuick

// Every colour, radius, spacing and font size the views use. Fixed colours where the
// design gives them; the rest follows the system palette, so a dark desktop gets a dark
// window. No other QML file writes a colour literal.
QtObject {
    id: theme

    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property SystemPalette disabledPalette: SystemPalette { colorGroup: SystemPalette.Disabled }
    readonly property bool dark: palette.window.hslLightness < 0.5

    // Surfaces and text
    readonly property color window: palette.window
    readonly property color surface: palette.base
    readonly property color text: palette.windowText
    readonly property color mutedText: dark ? "#98989d" : "#8e8e93"
    readonly property color secondaryText: dark ? "#aeaeb2" : "#6e6e73"
    readonly property color divider: dark ? "#38383a" : "#d1d1d6"
    // Outlines of fields and check boxes; a dark desktop's own is too faint to see.
    readonly property color controlBorder: dark ? "#6e6e73" : palette.mid
    readonly property color errorText: dark ? "#ff6961" : "#d70015"

    // Accent (the blue seed) and its container
    readonly property color primary: "#1e88e5"
    readonly property color textOnPrimary: "#ffffff"
    readonly property color primaryContainer: dark ? "#1c3a5e" : "#d6e8ff"
    readonly property color neutralContainer: dark ? "#3a3a3c" : "#e5e5ea"
    readonly property color highlight: "#ffeb3b"
    readonly property color highlightText: "#1c1c1e"

    // Notices
    readonly property color successText: dark ? "#7ee2a0" : "#1d6b35"
    readonly property color successBox: dark ? "#1f3a28" : "#e8f6ec"
    readonly property color successBorder: "#34c759"

    // Shapes and spacing
    readonly property int radiusSmall: 3
    readonly property int radius: 8
    readonly property int radiusLarge: 14
    readonly property int spacingSmall: 4
    readonly property int spacing: 8
    readonly property int spacingLarge: 16
    readonly property int sidebarWidth: 300

    // Type
    readonly property int fontSmall: 11
    readonly property int fontBody: 13
    readonly property int fontTitle: 26
    readonly property string monospaceFamily: "DejaVu Sans Mono"

    // Window shell: menu bar, permission screen, problem report, about
    readonly property color menuBar: palette.button
    readonly property color stepBadge: "#0a84ff"
    readonly property color boxBorder: divider
    readonly property color messageBar: dark ? "#4a2a14" : "#fff4e5"
    readonly property color messageBarText: dark ? "#ffd8a8" : "#7a3e00"
    readonly property int headerTileSize: 56
    readonly property int stepBadgeSize: 22
    readonly property int permissionColumnWidth: 560
    readonly property int reportFontSize: 11
    readonly property int headingFont: 15
    readonly property int captionFont: 12
    readonly property int menuBarHeight: 30
    readonly property int buttonHeight: 36
    readonly property int spacingMedium: 12
    readonly property int iconLarge: 30
    readonly property int iconMedium: 22
    readonly property int dialogIcon: 48
    readonly property int iconButtonSize: 26
    readonly property int iconSize: 16

    // Sidebar
    readonly property color rowHover: dark ? "#2c2c2e" : "#f2f2f7"
    readonly property color iMessageBadge: "#0a84ff"
    readonly property color iMessageBadgeTint: Qt.rgba(0.04, 0.52, 1, 0.1)
    readonly property color otherServiceBadge: dark ? "#30d158" : "#248a3d"
    readonly property color otherServiceBadgeTint: Qt.rgba(0.2, 0.78, 0.35, 0.1)
    readonly property int fontBadge: 9
    readonly property int fontCaption: 12
    readonly property int avatarSize: 40
    readonly property int tileHeight: 60
    // A light/dark switch of the desktop fades the window over this long.
    readonly property int themeChangeDuration: 200
    readonly property int rowSelectionDuration: 200

    // Search
    readonly property color sectionText: dark ? "#c7c7cc" : "#48484a"
    readonly property color sectionBackground: dark ? "#242426" : "#f7f7f9"
    readonly property color tokenBackground: neutralContainer
    readonly property int sectionHeight: 28
    readonly property int tokenMaxWidth: 232
    readonly property int currentResultBarWidth: 3
    readonly property int snippetLines: 3

    // Date range
    readonly property int dayCellSize: 30
    readonly property int dateFieldWidth: 150

    // Attachments dialog
    readonly property int attachmentsDialogWidth: 520
    readonly property int figureIndent: 16

    // Chat
    readonly property color sentBubble: "#1e88e5"
    readonly property color sentBubbleText: "#ffffff"
    readonly property color sentBubbleSecondaryText: "#e5f1ff"
    readonly property color receivedBubble: dark ? "#3a3a3c" : "#eeeeee"
    readonly property color receivedBubbleText: dark ? "#f2f2f7" : "#1c1c1e"
    readonly property color unsentBubble: dark ? "#2c2c2e" : "#f5f5f5"
    readonly property color unsentText: dark ? "#636366" : "#c7c7cc"
    readonly property color bubbleBorder: dark ? "#48484a" : "#e0e0e0"
    readonly property color faintText: dark ? "#8e8e93" : "#aeaeb2"

    // Exports: the format buttons, the progress banner, the outcome notice and dialogs
    readonly property color exportCsv: "#1b7f4b"
    readonly property color exportHtml: "#c2610a"
    readonly property color exportPdf: "#b3261e"
    readonly property color exportTxt: "#2a5db0"
    readonly property real exportButtonTint: 0.12
    readonly property color exportBanner: primaryContainer
    readonly property color exportBannerText: dark ? "#d6e8ff" : "#0d3c73"
    readonly property color exportNotice: dark ? "#3a3a3c" : "#323232"
    readonly property color exportNoticeText: "#ffffff"
    readonly property int exportButtonHeight: 28
    readonly property int exportBannerHeight: 36
    readonly property int exportProgressWidth: 160
    readonly property int exportNoticeWidth: 360
    readonly property int exportDialogWidth: 520
    readonly property int exportDialogButtonWidth: 88

    // Chat bubble, attachment notice, preview panel
    readonly property color focusBorder: "#ffb300"
    readonly property int focusBorderWidth: 3
    readonly property int bubbleRadius: 16
    readonly property int bubbleTailRadius: 4
    readonly property real bubbleWidthShare: 0.55
    readonly property int bubblePadding: 12
    readonly property int bubbleFont: 14
    readonly property int unsentFont: 13
    readonly property real unsentBorderWidth: 0.5
    readonly property color editedText: dark ? "#636366" : "#c7c7cc"
    readonly property color senderOwnText: sentBubble
    readonly property int pictureMaxHeight: 200
    readonly property int pictureRadius: 8
    readonly property int pictureLoadingHeight: 100
    readonly property int pictureGridCell: 140
    readonly property color serviceMark: otherServiceBadge
    readonly property int pictureLoadingMinWidth: 160
    readonly property color pictureLoadingBox: dark ? "#2c2c2e" : "#e5e5ea"
    readonly property color noticeBox: dark ? "#2c2c2e" : "#323236"
    readonly property color noticeText: "#ffffff"
    readonly property color noticeAction: "#8ab4ff"
    readonly property int noticeMaxWidth: 560
    readonly property color previewDim: Qt.rgba(0, 0, 0, 0.25)
    readonly property color previewShadow: Qt.rgba(0, 0, 0, 0.35)
    readonly property color previewGrip: "#8e8e93"
    readonly property int previewTitleHeight: 40
    readonly property int previewShadowSize: 18
    readonly property int previewGripSize: 20
    readonly property real previewGripStroke: 1.4
    readonly property int replyDialogTextWidth: 420

    // Message list and match bar
    readonly property color matchBarBackground: dark ? "#2a2a2c" : "#f2f2f7"
    readonly property color targetMissingStrip: dark ? "#4a3b12" : "#fff3cd"
    readonly property color targetMissingText: dark ? "#ffe08a" : "#6b4e00"
    readonly property int pagingRingSize: 24
    readonly property int pagingRingSpace: 40
    readonly property int chatAvatarSize: 36
    readonly property int chatTitleFont: 16
    readonly property int placeholderWidth: 420
    readonly property int placeholderIconSize: 64
}
