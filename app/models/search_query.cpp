#include "models/search_query.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

void appendWords(QStringList &words, QString &outside)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    words += outside.toLower().split(whiteSpace, Qt::SkipEmptyParts);
    outside.clear();
}

void appendPhrase(QStringList &phrases, const QString &phrase)
{
    const QString needle = phrase.trimmed().toLower();
    if (!needle.isEmpty())
        phrases.append(needle);
}

} // namespace

bool SearchQuery::isQuote(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'"' || u == u'\u201C' || u == u'\u201D' || u == u'\u201E';
}

bool SearchQuery::hasQuote(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isQuote);
}

SearchQuery SearchQuery::parse(const QString &input)
{
    SearchQuery query;
    QString outside;
    QString phrase;
    bool inPhrase = false;
    for (const QChar c : input) {
        if (isQuote(c)) {
            if (inPhrase)
                appendPhrase(query.phrases_, phrase);
            else
                appendWords(query.words_, outside);
            phrase.clear();
            inPhrase = !inPhrase;
        } else {
            (inPhrase ? phrase : outside).append(c);
        }
    }
    if (inPhrase)
        appendPhrase(query.phrases_, phrase);
    appendWords(query.words_, outside);
    return query;
}
