// The keybag of an encrypted backup's Manifest.plist, and unwrapping its class keys.
#include "services/backup/backup_crypto.h"
#include "services/backup/backup_keybag.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    BackupKeybag::Fault fault = BackupKeybag::Fault::none;
    const auto keybag = BackupKeybag::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &fault);
    // The password derivation is left out: its rounds come from the input and only cost time.
    if (keybag)
        BackupCrypto::classKeys(*keybag, QByteArray(32, '\x5a'));
    return 0;
}
