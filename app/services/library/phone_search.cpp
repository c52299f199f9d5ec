/*
 * Compares telephone numbers as bare digit strings, so spacing and punctuation play no part.
 * matches() first turns down queries that cannot be numbers, then tries each typed variant against
 * each stored one, in either direction of containment.
 */
#include "services/library/phone_search.h"

#include "models/search_query.h"

#include <algorithm>

namespace {

// A stored number shorter than this is never found inside a longer typed number, so
// that short codes and fragments do not answer every long query.
constexpr qsizetype kMinContainedDigits = 7;

bool hasLetter(const QString &text)
{
    // Tests whole code points, since a letter outside the basic plane is stored as two surrogates
    // that are not letters by themselves.
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.begin(), codePoints.end(), [](uint c) { return QChar::isLetter(c); });
}

} // namespace

QString PhoneSearch::digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

QStringList PhoneSearch::variantsOf(const QString &digits)
{
    if (digits.size() > 1 && digits.startsWith(u'0'))
        return {digits, digits.mid(1)};
    return {digits};
}

bool PhoneSearch::matches(const QString &address, const QString &query)
{
    if (hasLetter(query) || SearchQuery::hasQuote(query))
        return false;
    const QString queryDigits = digitsOf(query);
    if (queryDigits.size() < 3)
        return false;
    const QString addressDigits = digitsOf(address);
    if (addressDigits.isEmpty())
        return false;
    // Typed 030 1234 finds stored +49 30 1234: dropping the zero gives 301234, which 49301234
    // contains.
    for (const QString &typed : variantsOf(queryDigits)) {
        for (const QString &stored : variantsOf(addressDigits)) {
            if (stored.contains(typed) || (stored.size() >= kMinContainedDigits && typed.contains(stored)))
                return true;
        }
    }
    return false;
}
