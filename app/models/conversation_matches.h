#pragma once

#include "models/attachment_file_match.h"
#include "models/search_result.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// One attachment file whose text matched, with the messages that carry a copy of it
// and pass the search's filters, each once, newest first.
struct AttachmentSearchResult {
    AttachmentFileMatch match{};
    QList<SearchResult> messages{};

    // The files, in their order, with the messages found for their copies; files with
    // no message left are dropped. `passing` maps message row ids to their hits.
    static QList<AttachmentSearchResult> sentIn(const QList<AttachmentFileMatch> &files,
                                                const QHash<qint64, SearchResult> &passing);
};

// Every hit of one conversation, found by text or through an attachment.
struct ConversationMatches {
    QString key{};
    QList<SearchResult> hits{};                    // each message once, newest first
    QHash<qint64, AttachmentSearchResult> files{}; // hits found only through an attachment

    std::optional<AttachmentSearchResult> fileFor(qint64 messageRowId) const;
    int inAttachments() const { return int(files.size()); }

    // Later date first; on equal dates the higher row id.
    static bool newestFirst(const SearchResult &a, const SearchResult &b);

    // Message hits and attachment hits grouped by conversation: a message found by its
    // text keeps its text hit; one carried by two files is linked to the first.
    // Conversations are ordered by their newest hit.
    static QList<ConversationMatches> merge(const QList<SearchResult> &results,
                                            const QList<AttachmentSearchResult> &attachmentResults);
};
