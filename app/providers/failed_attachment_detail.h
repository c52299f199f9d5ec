#pragma once

#include "models/attachment_index_rows.h"
#include "models/message_place.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// One place an unreadable file was sent.
struct FailedCopy {
    QString path;
    std::optional<MessagePlace> place;
};

// One unreadable file content with every copy of it, newest message first.
struct FailedAttachmentDetail {
    IndexState state = IndexState::unreadable;
    QList<FailedCopy> copies;

    QString path() const { return copies.isEmpty() ? QString() : copies.first().path; }

    // Rows with the same state and fingerprint are one file; rows without a
    // fingerprint stand alone. Groups keep the order of their first rows.
    static QList<FailedAttachmentDetail> grouped(const QList<FailedAttachment> &rows,
                                                 const QHash<qint64, MessagePlace> &places);
};
