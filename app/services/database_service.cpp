#include "database_service.h"

#include "library_connection.h"

#include <QFileInfo>

QString DatabaseService::defaultDbPath()
{
    return qEnvironmentVariable("HOME") + QStringLiteral("/Library/Messages/chat.db");
}

bool DatabaseService::testOpen() const
{
    if (!QFileInfo(dbPath_).isFile())
        return false;
    try {
        return LibraryConnection::open(dbPath_) != nullptr;
    } catch (...) {
        return false;
    }
}
