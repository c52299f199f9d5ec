// A backup's Manifest.plist, Info.plist and Status.plist, binary or XML, read for the keys
// the application asks for.
#include "services/backup/backup_plist.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto plist = BackupPlist::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!plist)
        return 0;
    // Every key asked for through every kind, so that each reader meets each node type.
    for (const char *key : {"IsEncrypted", "BackupKeyBag", "ManifestKey", "Device Name", "Display Name",
                            "Last Backup Date", "Date"}) {
        plist->boolean(key);
        plist->data(key);
        plist->text(key);
        plist->date(key);
        plist->dict(key);
    }
    return 0;
}
