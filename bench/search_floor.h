#pragma once

#include "models/attachment_file_match.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

// The floor of an attachment search, the best plan by hand on a connection kept open:
// one statement finds the best rows by rank with the filters inside it, without their
// texts; each content's text is then read once, from its newest copy, by row id, and
// the matches are made from those texts as the program makes them (FTS5's snippet()
// picks other words than the program's best line, so it cannot give the same answer).
// One statement that also reads the texts, choosing the newest copy with a window
// function, measured twice as slow on the large library.
class SearchFloor {
public:
    explicit SearchFloor(const QString &indexPath);
    ~SearchFloor();
    SearchFloor(const SearchFloor &) = delete;
    SearchFloor &operator=(const SearchFloor &) = delete;

    // One word, best first.
    QList<AttachmentFileMatch> find(const QString &word, const QStringList &needles);

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *select_ = nullptr;
    sqlite3_stmt *text_ = nullptr;
};
