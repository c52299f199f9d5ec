#pragma once

#include <QString>

// Digests as documents show them.
class ExportIntegrity {
public:
    // Groups of 8 characters from the left joined by single spaces; the last group
    // may be shorter.
    static QString format(const QString &hexDigest);
};
