#include "models/search_query.h"

#include <algorithm>

namespace {

// Splits at every run of white space (Unicode, as QChar::isSpace knows it).
void appendWords(QStringList &words, QString &outside)
{
    const QString lower = outside.toLower();
    qsizetype start = 0;
    for (qsizetype at = 0; at <= lower.size(); ++at) {
        if (at < lower.size() && !lower.at(at).isSpace())
            continue;
        if (at > start)
            words.append(lower.sliced(start, at - start));
        start = at + 1;
    }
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
