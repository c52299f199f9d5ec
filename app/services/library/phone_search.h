#pragma once

#include <QString>
#include <QStringList>

// Whether a typed telephone number finds a participant address, whatever its
// punctuation, spacing, country code or leading trunk zero. Pure functions.
class PhoneSearch {
public:
    // Only the ASCII decimal digits of the text.
    static QString digitsOf(const QString &text);
    // The digits, and without their leading "0" when they have one and more.
    static QStringList variantsOf(const QString &digits);
    // The query as typed (trimmed, quotation marks kept). Queries with letters or
    // quotation marks, or fewer than 3 digits, never match.
    static bool matches(const QString &address, const QString &query);
};
