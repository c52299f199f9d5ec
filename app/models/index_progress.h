#pragma once

// How many rows of the index are in each state, and whether a first full pass ended.
struct IndexProgress {
    int pending = 0;
    int indexed = 0;
    int missing = 0;
    int unreadable = 0;
    int passwordProtected = 0;
    int unsupported = 0;
    bool firstPassComplete = false;

    // Every row of a readable kind.
    int toRead() const { return pending + indexed + missing + unreadable + passwordProtected; }
};
