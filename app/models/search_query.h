#pragma once

#include <QString>
#include <QStringList>

// Typed search text parsed into lower-case needles: words outside quotation marks, and
// one phrase per quoted stretch with its inner white space as typed. Immutable.
class SearchQuery {
public:
    static SearchQuery parse(const QString &input);

    // Any of the four double quotation marks (straight, left, right, low-9), which open
    // and close phrases interchangeably.
    static bool isQuote(QChar c);
    static bool hasQuote(const QString &text);

    const QStringList &words() const { return words_; }
    const QStringList &phrases() const { return phrases_; }
    // Words, then phrases, duplicates kept.
    QStringList needles() const { return words_ + phrases_; }
    bool isEmpty() const { return words_.isEmpty() && phrases_.isEmpty(); }

private:
    QStringList words_;
    QStringList phrases_;
};
