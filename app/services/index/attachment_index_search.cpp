// Full-text search over the index's attachment texts.
#include "services/index/attachment_index_database.h"

#include "models/search_query.h"
#include "services/library/library_search.h"

#include <QDebug>
#include <QRegularExpression>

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

QFuture<QList<AttachmentHit>> AttachmentIndexService::search(const SearchQuery &query) const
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
        return QtFuture::makeReadyFuture(QList<AttachmentHit>());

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

    return withDatabase([match, conditions, patterns](SQLite::Database &db) {
        QList<AttachmentHit> hits;
        try {
            SQLite::Statement select(
                db, "SELECT a.attachment_rowid, a.message_rowid, a.path, a.mime_type, a.extracted_text,"
                    " a.extraction_source, a.extraction_conf, a.content_hash, bm25(attachment_text) AS score"
                    " FROM attachment_text JOIN indexed_attachment a ON a.attachment_rowid = attachment_text.rowid"
                    " WHERE attachment_text MATCH ?"
                    + conditions + " ORDER BY score LIMIT ?");
            int index = 1;
            bindText(select, index++, match);
            for (const QString &pattern : patterns)
                bindText(select, index++, pattern);
            select.bind(index, kSearchRowLimit);
            while (select.executeStep()) {
                std::optional<QString> hash = optionalTextOf(select.getColumn(7));
                if (hash && hash->isEmpty())
                    hash.reset();
                hits.append({select.getColumn(0).getInt64(), select.getColumn(1).getInt64(),
                             textOf(select.getColumn(2)), textOf(select.getColumn(4)), textOf(select.getColumn(5)),
                             select.getColumn(8).getDouble(), hash});
            }
        } catch (const std::exception &error) {
            qWarning().noquote() << "AttachmentIndexService: search failed:" << error.what();
            return QList<AttachmentHit>();
        }
        return hits;
    });
}
