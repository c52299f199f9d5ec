#pragma once

#include <QString>

// Digests as documents show them, and the digest of a written export file.
class ExportIntegrity {
public:
    // SHA-256 of the file's bytes, read in chunks, as 64 lower-case hex digits.
    // Throws std::filesystem::filesystem_error for an empty or unreadable file: the
    // digest of nothing would certify an empty exhibit as intact.
    static QString hashFile(const QString &path);

    // Groups of 8 characters from the left joined by single spaces; the last group
    // may be shorter.
    static QString format(const QString &hexDigest);
};
