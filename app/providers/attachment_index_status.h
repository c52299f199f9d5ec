#pragma once

#include <QString>

#include <chrono>
#include <optional>

// Which line the index status shows.
enum class AttachmentIndexLine { hidden, firstRead, reading, finished, failures, error };

QString nameOf(AttachmentIndexLine line);

// What the index status line knows; replaced as a whole on every change.
struct AttachmentIndexStatus {
    AttachmentIndexLine line = AttachmentIndexLine::hidden;
    int done = 0;      // attachments of readable kinds already read
    int toRead = 0;    // attachments of readable kinds in the index
    int remaining = 0; // still to read in the current run
    std::optional<std::chrono::microseconds> estimate{};
    int missing = 0;
    int couldNotOpen = 0;
    int passwordProtected = 0;
    int partlyRead = 0; // read this session with pages past the recognition limit left unread

    friend bool operator==(const AttachmentIndexStatus &, const AttachmentIndexStatus &) = default;
};

// The index progress in words, shared by the status line, the search results, the
// empty conversation pane and the attachments dialog. Counts use "#,##0".
class AttachmentIndexTexts {
public:
    // "Reading attachments: <done> of <toRead> — search inside attachments starts when
    // this finishes".
    static QString readingNotice(int done, int toRead);
    // "about 5 seconds" … "about 55 seconds", then whole minutes, both rounded up.
    static QString aboutHowLong(std::chrono::milliseconds estimate);
    // The status line's text; empty for the hidden line.
    static QString lineText(const AttachmentIndexStatus &status);
};
