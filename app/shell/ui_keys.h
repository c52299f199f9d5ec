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
    X(attachmentIndexFile, "attachment-index-file")

namespace UiKeys {

QString conversationTile(const QString &conversationKey);
QString searchResultTile(qint64 firstMatchRowId);
QString searchPersonTile(const QString &conversationKey);
QString searchPersonSuggestion(const QString &filterIdentity);
QString searchFilterToken(const QString &filterIdentity);
QString searchFilterRemove(const QString &filterIdentity);
QString messageBubble(qint64 rowid);
QString dateRangePreset(const QString &presetName); // "all-time", "this-year", "last-12-months"
QString dateRangeDay(const QDate &day);             // "date-range-day:2024-03-05"

#define LARKVAULT_DECLARE_UI_KEY(name, key) inline constexpr QLatin1StringView name{key};
LARKVAULT_FIXED_UI_KEYS(LARKVAULT_DECLARE_UI_KEY)
#undef LARKVAULT_DECLARE_UI_KEY

} // namespace UiKeys
