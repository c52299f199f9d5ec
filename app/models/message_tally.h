#pragma once

#include <QtGlobal>

// Messages of one conversation and date range: those with a picture, and all of them.
struct MessageTally {
    qint64 imageMessages = 0;
    qint64 allMessages = 0;

    friend bool operator==(const MessageTally &, const MessageTally &) = default;
};
