#pragma once

#include <QString>

#include <optional>

// Where the attachment index of a Messages database is kept when the database's path
// does not say: a phone backup is read from a private copy made anew at every opening.
struct AttachmentIndexPlace {
    // Named after this instead of the database path, in the data folder (a plain backup:
    // its own folder, so the next opening finds the index again); or, when empty,
    QString key;
    // this file, which goes with the decrypted files beside it (an encrypted backup: text
    // read from its attachments must not outlive them).
    QString privateFile;

    // One place per database path; setting none removes it. Any thread.
    static void set(const QString &messagesDbPath, const std::optional<AttachmentIndexPlace> &place);
    static std::optional<AttachmentIndexPlace> of(const QString &messagesDbPath);
};
