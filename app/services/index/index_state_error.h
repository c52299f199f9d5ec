#pragma once

#include <QString>

#include <stdexcept>

// The index file is not one this build can use: foreign, too new, or without a
// migration path. The indexer answers it by rebuilding the file.
class IndexStateError : public std::runtime_error {
public:
    explicit IndexStateError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
