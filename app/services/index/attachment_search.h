#pragma once

#include "services/index/attachment_index_service.h"
#include "models/attachment_file_match.h"

#include <QFuture>
#include <QList>
#include <QString>

// Whether searching inside attachments is available yet, and how far reading is.
struct AttachmentSearchReadiness {
    bool ready = false;
    int done = 0;
    int toRead = 0;
};

// Attachment search as the user sees it: one match per distinct file content with
// its best line as a snippet, best first.
class AttachmentSearch {
public:
    static constexpr int kSnippetLineLength = 150;
    static constexpr int kSnippetContext = 60;

    explicit AttachmentSearch(AttachmentIndexService index) : index_(std::move(index)) {}

    // Ready once the first pass is complete, or when nothing is there to read.
    QFuture<AttachmentSearchReadiness> readiness() const;
    // Best first.
    QFuture<QList<AttachmentFileMatch>> find(const SearchQuery &query) const;

    // The query's needles as matchOf compares them: normalised, empty ones dropped.
    static QStringList needlesOf(const SearchQuery &query);
    // One content as a match: its best line, how often the needles occur in it, and
    // whether they stand together.
    static AttachmentFileMatch matchOf(const AttachmentContentHit &content, const QStringList &needles);
    // Better score, then the exact phrase, the needles on one line, more occurrences,
    // the newer attachment.
    static bool rankedBefore(const AttachmentFileMatch &a, const AttachmentFileMatch &b);

private:
    AttachmentIndexService index_;
};
