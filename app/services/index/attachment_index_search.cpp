// Full-text search over the index's attachment texts.
#include "services/index/attachment_index_database.h"

#include "models/search_query.h"
#include "services/library/library_search.h"

#include <SQLiteCpp/Transaction.h>

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

using namespace AttachmentIndexDatabase;

namespace {

// The dashes that documents use where a query has a hyphen.
constexpr char16_t kDashes[] = {u'\u2010', u'\u2011', u'\u2012', u'\u2013', u'\u2014', u'\u2015'};

// The stored text with every dash compared as "-", like normaliseForAttachments.
const std::string &dashesAsHyphen()
{
    static const std::string expression = [] {
        QString sql = QStringLiteral("a.extracted_text");
        for (const char16_t dash : kDashes)
            sql = QStringLiteral("replace(%1, '%2', '-')").arg(sql, QChar(dash));
        return sql.toStdString();
    }();
    return expression;
}

// The pieces FTS5's default tokenizer would see as words; never an operator. Letters
// of every script count, as they do for the tokenizer: splitting "Müller" at the
// "ü" would search for "m" and "ller" and never find the name.
QStringList piecesOf(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{M}\\p{N}_]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QString quoted(const QString &term)
{
    return QLatin1Char('"') + term + QLatin1Char('"');
}

// Looks fingerprints up without copying them.
struct FingerprintHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// The matching rows grouped by content; the texts are read afterwards, once per
// content, so that no copy's text passes through the sort.
QList<AttachmentContentHit> contentsOf(SQLite::Statement &select)
{
    QList<AttachmentContentHit> contents;
    std::unordered_map<std::string, qsizetype, FingerprintHash, std::equal_to<>> byHash;
    while (select.executeStep()) {
        const SQLite::Column hash = select.getColumn(3);
        const AttachmentCopy copy{select.getColumn(0).getInt64(), select.getColumn(1).getInt64(),
                                  textOf(select.getColumn(2))};
        const double score = select.getColumn(4).getDouble();
        qsizetype group = contents.size();
        if (hash.getBytes() > 0) {
            const std::string_view key(hash.getText(), size_t(hash.getBytes()));
            const auto found = byHash.find(key);
            if (found != byHash.end())
                group = found->second;
            else
                byHash.emplace(key, group);
        }
        if (group == contents.size()) {
            contents.append({{copy}, {}, {}, score});
            continue;
        }
        AttachmentContentHit &content = contents[group];
        content.copies.append(copy);
        content.score = std::min(content.score, score);
    }
    for (AttachmentContentHit &content : contents)
        std::sort(content.copies.begin(), content.copies.end(),
                  [](const AttachmentCopy &a, const AttachmentCopy &b) { return a.attachmentRowId > b.attachmentRowId; });
    return contents;
}

// The text and source of each content's newest copy, by row id.
void readNewestTexts(SQLite::Statement &text, QList<AttachmentContentHit> &contents)
{
    for (AttachmentContentHit &content : contents) {
        text.reset();
        text.bind(1, static_cast<int64_t>(content.copies.first().attachmentRowId));
        if (text.executeStep()) {
            content.text = textOf(text.getColumn(0));
            content.source = textOf(text.getColumn(1));
        }
    }
    text.reset();
}

struct Phrase {
    QString text; // normalised, for the literal test
    QStringList pieces;
};

} // namespace

QString AttachmentIndexService::normaliseForAttachments(const QString &text)
{
    QString normalised = text.toLower();
    for (const char16_t dash : kDashes)
        normalised.replace(QChar(dash), QLatin1Char('-'));
    qsizetype end = normalised.size();
    while (end > 0 && normalised[end - 1].isSpace())
        --end;
    while (end > 0 && normalised[end - 1] == QLatin1Char('.'))
        --end;
    normalised.truncate(end);
    return normalised;
}

QFuture<QList<AttachmentContentHit>> AttachmentIndexService::search(const SearchQuery &query) const
{
    QStringList words;
    for (const QString &word : query.words())
        words += piecesOf(word);
    QList<Phrase> phrases;
    for (const QString &phrase : query.phrases()) {
        const QStringList pieces = piecesOf(phrase);
        if (!pieces.isEmpty())
            phrases.append({normaliseForAttachments(phrase), pieces});
    }
    if (words.isEmpty() && phrases.isEmpty())
        return QtFuture::makeReadyFuture(QList<AttachmentContentHit>());

    QStringList terms;
    for (const QString &word : words)
        terms.append(quoted(word));
    std::string conditions;
    QStringList patterns;
    for (const Phrase &phrase : phrases) {
        terms.append(quoted(phrase.pieces.join(QLatin1Char(' '))));
        conditions += " AND " + dashesAsHyphen() + " LIKE ? ESCAPE '\\'";
        patterns.append(LibrarySearch::likePattern(phrase.text));
    }
    const QString match = terms.join(QStringLiteral(" AND "));

    return withDatabase([match, conditions, patterns](AttachmentIndexConnections::Lease &connection) {
        try {
            // Both statements read one state of the file.
            SQLite::Transaction transaction(*connection.db, SQLite::TransactionBehavior::DEFERRED);
            SQLite::Statement &select = connection.prepared(
                "SELECT a.attachment_rowid, a.message_rowid, a.path, a.content_hash, bm25(attachment_text) AS score"
                " FROM attachment_text JOIN indexed_attachment a ON a.attachment_rowid = attachment_text.rowid"
                " WHERE attachment_text MATCH ?"
                + conditions + " ORDER BY score LIMIT ?");
            int index = 1;
            bindText(select, index++, match);
            for (const QString &pattern : patterns)
                bindText(select, index++, pattern);
            select.bind(index, kSearchRowLimit);
            QList<AttachmentContentHit> contents = contentsOf(select);
            readNewestTexts(connection.prepared("SELECT extracted_text, extraction_source FROM indexed_attachment"
                                                " WHERE attachment_rowid = ?"),
                            contents);
            transaction.commit();
            return contents;
        } catch (const std::exception &error) {
            qWarning().noquote() << "AttachmentIndexService: search failed:" << error.what();
            return QList<AttachmentContentHit>();
        }
    });
}
