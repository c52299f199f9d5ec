// Files.file of a backup's Manifest.db: the keyed archive of one file's record, and in an
// encrypted backup the per-file key it carries, unwrapped with a class key.
#include "services/backup/backup_crypto.h"
#include "services/backup/backup_plist.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QHash<quint32, QByteArray> classKeys{{1, QByteArray(32, '\x11')}, {3, QByteArray(32, '\x33')}};
    const auto record = BackupPlist::fileRecord(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (record && record->encryptionKey)
        BackupCrypto::fileKey(*record->encryptionKey, classKeys);
    return 0;
}
