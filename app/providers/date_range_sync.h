#pragma once

#include "search_and_conversation.h"

#include <QtQml/qqmlregistration.h>

// Keeps the open conversation's date range in step with the search's date-range filter:
// when they differ, the conversation is reread with the filter's days once the current
// frame is done, if this (and so the chat pane) still exists. UI thread.
class DateRangeSync : public SearchAndConversation {
    Q_OBJECT
    QML_ELEMENT
public:
    using SearchAndConversation::SearchAndConversation;

protected:
    void sourcesChanged() override;

private:
    bool inStep() const;

    bool m_scheduled = false;
};
