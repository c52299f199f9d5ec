#include "search_floor.h"

#include "services/index/attachment_index_database.h"
#include "services/index/attachment_search.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <string>

namespace {

QString textAt(sqlite3_stmt *statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

} // namespace

SearchFloor::SearchFloor(const QString &indexPath)
{
    sqlite3_open_v2(indexPath.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // The same cache as the program's connections.
    const std::string cache = "PRAGMA cache_size = -" + std::to_string(AttachmentIndexDatabase::kCacheKiB);
    sqlite3_exec(db_, cache.c_str(), nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_,
                       "SELECT a.attachment_rowid, a.message_rowid, a.path, a.content_hash, bm25(attachment_text) AS score"
                       " FROM attachment_text JOIN indexed_attachment a ON a.attachment_rowid = attachment_text.rowid"
                       " WHERE attachment_text MATCH ? ORDER BY score LIMIT ?",
                       -1, &select_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT extracted_text, extraction_source FROM indexed_attachment WHERE attachment_rowid = ?",
                       -1, &text_, nullptr);
}

SearchFloor::~SearchFloor()
{
    sqlite3_finalize(select_);
    sqlite3_finalize(text_);
    sqlite3_close(db_);
}

QList<AttachmentFileMatch> SearchFloor::find(const QString &word, const QStringList &needles)
{
    const QByteArray match = (QLatin1Char('"') + word + QLatin1Char('"')).toUtf8();
    sqlite3_reset(select_);
    sqlite3_bind_text(select_, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(select_, 2, AttachmentIndexService::kSearchRowLimit);
    QList<AttachmentContentHit> contents;
    std::unordered_map<std::string_view, qsizetype> byHash;
    std::deque<std::string> hashes;
    while (sqlite3_step(select_) == SQLITE_ROW) {
        const AttachmentCopy copy{sqlite3_column_int64(select_, 0), sqlite3_column_int64(select_, 1),
                                  textAt(select_, 2)};
        const double score = sqlite3_column_double(select_, 4);
        const std::string_view hash(reinterpret_cast<const char *>(sqlite3_column_text(select_, 3)),
                                    size_t(sqlite3_column_bytes(select_, 3)));
        qsizetype group = contents.size();
        if (!hash.empty()) {
            const auto found = byHash.find(hash);
            if (found != byHash.end())
                group = found->second;
            else
                byHash.emplace(hashes.emplace_back(hash), group);
        }
        if (group == contents.size()) {
            contents.append({{copy}, {}, {}, score});
        } else {
            AttachmentContentHit &content = contents[group];
            content.copies.append(copy);
            content.score = std::min(content.score, score);
            if (copy.attachmentRowId > content.copies.first().attachmentRowId)
                content.copies.swapItemsAt(0, content.copies.size() - 1);
        }
    }
    for (AttachmentContentHit &content : contents) {
        std::sort(content.copies.begin() + 1, content.copies.end(),
                  [](const AttachmentCopy &a, const AttachmentCopy &b) { return a.attachmentRowId > b.attachmentRowId; });
        sqlite3_reset(text_);
        sqlite3_bind_int64(text_, 1, content.copies.first().attachmentRowId);
        if (sqlite3_step(text_) == SQLITE_ROW) {
            content.text = textAt(text_, 0);
            content.source = textAt(text_, 1);
        }
    }
    QList<AttachmentFileMatch> matches;
    matches.reserve(contents.size());
    for (const AttachmentContentHit &content : contents)
        matches.append(AttachmentSearch::matchOf(content, needles));
    std::sort(matches.begin(), matches.end(), AttachmentSearch::rankedBefore);
    return matches;
}
