/*
 * Two X-macro lists hold the key texts, and each use passes in a macro that turns one entry into
 * code. The fixed list yields the constants at the end of this header, the comparisons in
 * isInterfaceKey and the properties of the QML singleton; the prefix list yields the prefix
 * constants and prefix tests in ui_keys.cpp. A new fixed key thus needs only its list entry, while
 * a new value key also needs a builder declared and defined by hand, and a forwarding method for
 * QML. Prefixes end in a colon, which no fixed key contains, so the two sorts can't collide.
 */
#pragma once

#include <QDate>
#include <QLatin1StringView>
#include <QString>

// Stable text keys that identify controls (each is its QML item's objectName), so
// automation and view tests find a control again after a rebuild.

// Fixed keys, each naming one control: (name, key). One list serves C++ and QML.
#define LARKVAULT_FIXED_UI_KEYS(X) \
    X(permissionOpenSettingsButton, "permission-open-settings-button") \
    X(permissionChooseFolderButton, "permission-choose-folder-button") \
    X(conversationsEmpty, "conversations-empty") \
    X(searchField, "search-field") \
    X(searchFieldBox, "search-field-box") \
    X(searchClearButton, "search-clear-button") \
    X(searchFilterClearAll, "search-filter-clear-all") \
    X(searchHasAttachments, "search-has-attachments") \
    X(searchAddFilter, "search-add-filter") \
    X(searchFilterMenuInConversation, "search-filter-menu-in-conversation") \
    X(searchFilterMenuFromPerson, "search-filter-menu-from-person") \
    X(searchFilterMenuDateRange, "search-filter-menu-date-range") \
    X(searchPeopleSection, "search-people-section") \
    X(searchMessagesSection, "search-messages-section") \
    X(searchNoResults, "search-no-results") \
    X(searchAttachmentsNotReady, "search-attachments-not-ready") \
    X(searchResultCurrent, "search-result-current") \
    X(attachmentIndexStatus, "attachment-index-status") \
    X(attachmentIndexDetails, "attachment-index-details") \
    X(attachmentIndexClose, "attachment-index-close") \
    X(attachmentIndexDetailsDone, "attachment-index-details-done") \
    X(attachmentIndexReveal, "attachment-index-reveal") \
    X(chatHeaderSubtitle, "chat-header-subtitle") \
    X(sortToggle, "sort-toggle") \
    X(attachmentReadingNotice, "attachment-reading-notice") \
    X(messageTargetMissing, "message-target-missing") \
    X(exportTxtButton, "export-txt-button") \
    X(exportCsvButton, "export-csv-button") \
    X(exportHtmlButton, "export-html-button") \
    X(exportPdfButton, "export-pdf-button") \
    X(exportProgressBanner, "export-progress-banner") \
    X(openExportFolder, "open-export-folder") \
    X(exportConfirmProceedButton, "export-confirm-proceed-button") \
    X(exportConfirmWholeButton, "export-confirm-whole-button") \
    X(exportConfirmCancelButton, "export-confirm-cancel-button") \
    X(messageList, "message-list") \
    X(messageListCentre, "message-list-centre") \
    X(matchBar, "match-bar") \
    X(matchNext, "match-next") \
    X(matchPrevious, "match-previous") \
    X(replyInMessagesMenuItem, "reply-in-messages-menu-item") \
    X(replyInMessagesConfirmButton, "reply-in-messages-confirm-button") \
    X(replyInMessagesCancelButton, "reply-in-messages-cancel-button") \
    X(dateRangePopover, "date-range-popover") \
    X(dateRangeFrom, "date-range-from") \
    X(dateRangeTo, "date-range-to") \
    X(dateRangeApply, "date-range-apply") \
    X(dateRangeClear, "date-range-clear") \
    X(dateRangeCalendar, "date-range-calendar") \
    X(dateRangePrevMonth, "date-range-prev-month") \
    X(dateRangeNextMonth, "date-range-next-month") \
    X(activeRangeLabel, "active-range-label") \
    X(reportProblemCopyButton, "report-problem-copy-button") \
    X(permissionScreen, "permission-screen") \
    X(homeScreen, "home-screen") \
    X(conversationList, "conversation-list") \
    X(selectConversation, "select-conversation") \
    X(chatHeaderTitle, "chat-header-title") \
    X(bubbleBox, "bubble-box") \
    X(bubbleSender, "bubble-sender") \
    X(permissionTryAgainButton, "permission-try-again-button") \
    X(permissionMessageBar, "permission-message-bar") \
    X(backupPasswordDialog, "backup-password-dialog") \
    X(backupPasswordField, "backup-password-field") \
    X(backupPasswordProblem, "backup-password-problem") \
    X(backupPasswordOpenButton, "backup-password-open-button") \
    X(backupPasswordCancelButton, "backup-password-cancel-button") \
    X(backupChoiceDialog, "backup-choice-dialog") \
    X(backupChoiceCancelButton, "backup-choice-cancel-button") \
    X(backupOpeningBusy, "backup-opening-busy") \
    X(sidebarHeader, "sidebar-header") \
    X(reportProblemButton, "report-problem-button") \
    X(appVersionLabel, "app-version-label") \
    X(reportProblemScreen, "report-problem-screen") \
    X(reportProblemDescription, "report-problem-description") \
    X(reportProblemText, "report-problem-text") \
    X(reportProblemBackButton, "report-problem-back-button") \
    X(menuBar, "menu-bar") \
    X(menuFile, "menu-file") \
    X(menuOpen, "menu-open") \
    X(menuOpenRecent, "menu-open-recent") \
    X(menuNoRecentDocuments, "menu-no-recent-documents") \
    X(menuAttachments, "menu-attachments") \
    X(menuQuit, "menu-quit") \
    X(menuEdit, "menu-edit") \
    X(menuFind, "menu-find") \
    X(menuFindNext, "menu-find-next") \
    X(menuFindPrevious, "menu-find-previous") \
    X(menuHelp, "menu-help") \
    X(menuReportProblem, "menu-report-problem") \
    X(menuAbout, "menu-about") \
    X(aboutDialog, "about-dialog") \
    X(aboutVersion, "about-version") \
    X(aboutCloseButton, "about-close-button") \
    X(searchPersonPickerDialog, "search-person-picker") \
    X(searchPersonPickerEmpty, "search-person-picker-empty") \
    X(searchResults, "search-results") \
    X(searchProgress, "search-progress") \
    X(attachmentIndexFile, "attachment-index-file") \
    /* Exports from the window: prompt, outcome notice and dialogs */ \
    X(exportPromptDialog, "export-prompt-dialog") \
    X(exportCancelledNotice, "export-cancelled-notice") \
    X(exportNoticeCloseButton, "export-notice-close-button") \
    X(exportResultDialog, "export-result-dialog") \
    X(exportResultPath, "export-result-path") \
    X(exportResultDigest, "export-result-digest") \
    X(exportResultOpenButton, "export-result-open-button") \
    X(exportResultShowInFolderButton, "export-result-show-in-folder-button") \
    X(exportResultCloseButton, "export-result-close-button") \
    X(exportRefusedDialog, "export-refused-dialog") \
    X(exportFailedDialog, "export-failed-dialog") \
    X(exportProblemText, "export-problem-text") \
    X(exportProblemOkButton, "export-problem-ok-button") \
    /* Chat bubble, attachment actions, preview, hand-off */ \
    X(bubbleText, "bubble-text") \
    X(bubblePicture, "bubble-picture") \
    X(bubblePictureLoading, "bubble-picture-loading") \
    X(bubbleFileRow, "bubble-file-row") \
    X(bubbleLink, "bubble-link") \
    X(bubbleTime, "bubble-time") \
    X(bubbleEdited, "bubble-edited") \
    X(bubbleUnsent, "bubble-unsent") \
    X(bubbleNotice, "bubble-notice") \
    X(bubbleReactions, "bubble-reactions") \
    X(bubbleReplyHeader, "bubble-reply-header") \
    X(bubbleAppCard, "bubble-app-card") \
    X(bubbleEffect, "bubble-effect") \
    X(bubbleVoice, "bubble-voice") \
    X(bubbleService, "bubble-service") \
    X(bubbleStrayReaction, "bubble-stray-reaction") \
    X(bubblePictureGrid, "bubble-picture-grid") \
    X(textMenuCopy, "text-menu-copy") \
    X(textMenuSelectAll, "text-menu-select-all") \
    X(textMenuReply, "text-menu-reply") \
    X(attachmentMenuOpen, "attachment-menu-open") \
    X(attachmentMenuPreview, "attachment-menu-preview") \
    X(attachmentMenuSave, "attachment-menu-save") \
    X(attachmentMenuReveal, "attachment-menu-reveal") \
    X(replyInMessagesDialog, "reply-in-messages-dialog") \
    X(attachmentNotice, "attachment-notice") \
    X(attachmentNoticeAction, "attachment-notice-action") \
    X(attachmentNoticeClose, "attachment-notice-close") \
    X(previewWindow, "preview-window") \
    X(previewTitle, "preview-title") \
    X(previewClose, "preview-close") \
    X(previewImage, "preview-image") \
    X(previewNone, "preview-none") \
    X(previewSave, "preview-save") \
    X(previewReveal, "preview-reveal") \
    X(previewOpen, "preview-open") \
    X(previewGrip, "preview-grip")

// Keys built from a value: (function name, prefix the value follows).
#define LARKVAULT_VALUE_UI_KEY_PREFIXES(X) \
    X(conversationTile, "conversation-tile:") \
    X(searchResultTile, "search-result-tile:") \
    X(searchPersonTile, "search-person-tile:") \
    X(searchPersonSuggestion, "search-person-suggestion:") \
    X(searchPersonPicker, "search-person-picker:") \
    X(searchFilterToken, "search-filter-token:") \
    X(searchFilterRemove, "search-filter-remove:") \
    X(messageBubble, "message-bubble:") \
    X(bubbleReaction, "bubble-reaction:") \
    X(bubbleAttachment, "bubble-attachment:") \
    X(dateRangePreset, "date-range-preset:") \
    X(dateRangeDay, "date-range-day:") \
    X(menuRecentExport, "menu-recent-export:") \
    X(backupChoice, "backup-choice:")

namespace UiKeys {

// The value follows the prefix as it is, with no escaping: "abc" gives "conversation-tile:abc". An
// empty value leaves the bare prefix, which isInterfaceKey doesn't accept.
QString conversationTile(const QString &conversationKey);
// Row id 42 gives "search-result-tile:42". The parameter is 64 bits wide, so large row ids aren't
// cut short.
QString searchResultTile(qint64 firstMatchRowId);
// Takes the same kind of value as conversationTile; the prefix alone keeps the two apart when both
// tiles exist for one conversation.
QString searchPersonTile(const QString &conversationKey);
// Takes a filter identity, not a conversation key as searchPersonTile does, so the two values
// aren't interchangeable.
QString searchPersonSuggestion(const QString &filterIdentity);
// The fixed key "search-person-picker" has the same text up to the colon. isInterfaceKey still
// tells them apart, as its prefix test includes the colon.
QString searchPersonPicker(const QString &conversationKey);
// Shares its value with searchPersonSuggestion: the same identity under the other prefix leads
// from a suggestion to its token.
QString searchFilterToken(const QString &filterIdentity);
// Must be given the identity passed to searchFilterToken if a test is to find the token and its
// remove control as a pair.
QString searchFilterRemove(const QString &filterIdentity);
// Row id 42 gives "message-bubble:42", distinct from the search result tile with the same number.
QString messageBubble(qint64 rowid);
// The key holds the symbol but not the message, so two bubbles with the same reaction yield equal
// keys; look for it inside one bubble's item. Emoji that differ only in a variation selector give
// different keys.
QString bubbleReaction(const QString &symbol); // a reaction chip on a bubble, by its emoji
// Unique only within one bubble, since each bubble with several attachments starts again at
// "bubble-attachment:0". The index isn't range-checked here.
QString bubbleAttachment(int index);           // one of a bubble's several attachments, from 0
// The name isn't checked against the known presets; a misspelt one still makes a key that
// isInterfaceKey accepts.
QString dateRangePreset(const QString &presetName); // "all-time", "this-year", "last-12-months"
// Padding month and day gives each date a single spelling, so a test can write the key out by
// hand.
QString dateRangeDay(const QDate &day);             // "date-range-day:2024-03-05"
// The path may hold spaces, slashes or colons, because nothing here splits a key again. Two
// spellings of one file's path make two different keys.
QString menuRecentExport(const QString &path);      // an entry of File › Open Recent
// Names a place in the list, not a particular backup: with a newer backup in the folder, the one
// found at "backup-choice:0" is found at "backup-choice:1".
QString backupChoice(int index);                    // a backup in a folder of several, newest first

// Whether an objectName is one of the keys above (fixed, or a prefix and its value).
bool isInterfaceKey(const QString &objectName);

// Turns X(searchField, "search-field") into a constant named searchField with that text. Being
// inline, it is one object across all the sources that include this header, and the view points at
// the literal without allocating a string.
#define LARKVAULT_DECLARE_UI_KEY(name, key) inline constexpr QLatin1StringView name{key};
// The constants land in the same namespace as the builders above, so a fixed key can't take a
// builder's name. That is why "search-person-picker" goes by searchPersonPickerDialog:
// searchPersonPicker is already a function.
LARKVAULT_FIXED_UI_KEYS(LARKVAULT_DECLARE_UI_KEY)
#undef LARKVAULT_DECLARE_UI_KEY

} // namespace UiKeys
