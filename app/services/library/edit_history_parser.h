#pragma once

#include "models/edit_history_entry.h"

#include <QByteArrayView>
#include <QList>

// Reads the earlier versions of an edited message from its summary property list
// (message.message_summary_info). Blocking and pure; meant for background workers.
class EditHistoryParser {
public:
    // One entry per version of the first part whose text decodes to something, in the
    // list's order (the original first, the current text last); empty on any failure.
    static QList<EditHistoryEntry> parse(QByteArrayView bytes);
};
