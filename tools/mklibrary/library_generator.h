#pragma once

#include <QString>

#include <optional>

namespace mklibrary {

struct GeneratorOptions {
    QString outDir;
    quint64 seed = 1;
    qint64 messages = 5000;
    std::optional<int> attachments; // default: 150 for the demo size, 3 % of messages above
    int walMessages = 25;           // newest messages left in chat.db-wal; 0 folds all into chat.db
    bool oldSchema = false;         // without the columns older libraries lack
};

struct GeneratorResult {
    qint64 messages = 0;
    int attachments = 0;
    int filesWritten = 0; // distinct files; further rows are hard links to them
    QString database;
    QString manifest;
};

int defaultAttachmentCount(qint64 messages);

// Writes the library below options.outDir (see chatdb::LibraryLayout), replacing an
// earlier one there once all of it is written. Throws std::runtime_error or
// SQLite::Exception on failure, having left the folder as it was.
GeneratorResult generateLibrary(const GeneratorOptions &options);

} // namespace mklibrary
