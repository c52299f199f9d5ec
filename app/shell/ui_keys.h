#pragma once

#include <QDate>
#include <QLatin1StringView>
#include <QString>

// Stable text keys that identify controls (each is its QML item's objectName), so
// automation and view tests find a control again after a rebuild.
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

// Fixed keys, each naming one control.
inline constexpr QLatin1StringView permissionOpenSettingsButton{"permission-open-settings-button"};

inline constexpr QLatin1StringView conversationsEmpty{"conversations-empty"};

inline constexpr QLatin1StringView searchField{"search-field"};
inline constexpr QLatin1StringView searchFieldBox{"search-field-box"};
inline constexpr QLatin1StringView searchClearButton{"search-clear-button"};
inline constexpr QLatin1StringView searchFilterClearAll{"search-filter-clear-all"};
inline constexpr QLatin1StringView searchHasAttachments{"search-has-attachments"};
inline constexpr QLatin1StringView searchAddFilter{"search-add-filter"};

inline constexpr QLatin1StringView searchFilterMenuInConversation{"search-filter-menu-in-conversation"};
inline constexpr QLatin1StringView searchFilterMenuFromPerson{"search-filter-menu-from-person"};
inline constexpr QLatin1StringView searchFilterMenuDateRange{"search-filter-menu-date-range"};

inline constexpr QLatin1StringView searchPeopleSection{"search-people-section"};
inline constexpr QLatin1StringView searchMessagesSection{"search-messages-section"};
inline constexpr QLatin1StringView searchNoResults{"search-no-results"};
inline constexpr QLatin1StringView searchAttachmentsNotReady{"search-attachments-not-ready"};
inline constexpr QLatin1StringView searchResultCurrent{"search-result-current"};

inline constexpr QLatin1StringView attachmentIndexStatus{"attachment-index-status"};
inline constexpr QLatin1StringView attachmentIndexDetails{"attachment-index-details"};
inline constexpr QLatin1StringView attachmentIndexClose{"attachment-index-close"};

inline constexpr QLatin1StringView attachmentIndexDetailsDone{"attachment-index-details-done"};
inline constexpr QLatin1StringView attachmentIndexReveal{"attachment-index-reveal"};

inline constexpr QLatin1StringView chatHeaderSubtitle{"chat-header-subtitle"};
inline constexpr QLatin1StringView sortToggle{"sort-toggle"};
inline constexpr QLatin1StringView attachmentReadingNotice{"attachment-reading-notice"};
inline constexpr QLatin1StringView messageTargetMissing{"message-target-missing"};

inline constexpr QLatin1StringView exportTxtButton{"export-txt-button"};
inline constexpr QLatin1StringView exportCsvButton{"export-csv-button"};
inline constexpr QLatin1StringView exportHtmlButton{"export-html-button"};
inline constexpr QLatin1StringView exportPdfButton{"export-pdf-button"};
inline constexpr QLatin1StringView exportProgressBanner{"export-progress-banner"};
inline constexpr QLatin1StringView openExportFolder{"open-export-folder"};

inline constexpr QLatin1StringView exportConfirmProceedButton{"export-confirm-proceed-button"};
inline constexpr QLatin1StringView exportConfirmWholeButton{"export-confirm-whole-button"};
inline constexpr QLatin1StringView exportConfirmCancelButton{"export-confirm-cancel-button"};

inline constexpr QLatin1StringView messageList{"message-list"};
inline constexpr QLatin1StringView messageListCentre{"message-list-centre"};

inline constexpr QLatin1StringView matchBar{"match-bar"};
inline constexpr QLatin1StringView matchNext{"match-next"};
inline constexpr QLatin1StringView matchPrevious{"match-previous"};

inline constexpr QLatin1StringView replyInMessagesMenuItem{"reply-in-messages-menu-item"};
inline constexpr QLatin1StringView replyInMessagesConfirmButton{"reply-in-messages-confirm-button"};
inline constexpr QLatin1StringView replyInMessagesCancelButton{"reply-in-messages-cancel-button"};

inline constexpr QLatin1StringView dateRangePopover{"date-range-popover"};
inline constexpr QLatin1StringView dateRangeFrom{"date-range-from"};
inline constexpr QLatin1StringView dateRangeTo{"date-range-to"};
inline constexpr QLatin1StringView dateRangeApply{"date-range-apply"};
inline constexpr QLatin1StringView dateRangeClear{"date-range-clear"};
inline constexpr QLatin1StringView dateRangeCalendar{"date-range-calendar"};
inline constexpr QLatin1StringView dateRangePrevMonth{"date-range-prev-month"};
inline constexpr QLatin1StringView dateRangeNextMonth{"date-range-next-month"};
inline constexpr QLatin1StringView activeRangeLabel{"active-range-label"};

inline constexpr QLatin1StringView reportProblemCopyButton{"report-problem-copy-button"};

} // namespace UiKeys
