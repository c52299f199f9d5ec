#pragma once

#include "chatdb/backup_writer.h"
#include "mklibrary/library_generator.h"

#include <optional>

namespace mklibrary {

// Writes the library the options describe as a phone backup into options.outDir
// (replacing an earlier backup there): sms.db with its attachments in MediaDomain,
// referenced as "~/Library/SMS/Attachments/…", and the address book as
// AddressBook.sqlitedb. Encrypted when a password is given. Throws like generateLibrary.
GeneratorResult generateBackup(const GeneratorOptions &options, const std::optional<chatdb::BackupPassword> &password);

} // namespace mklibrary
