// An address book file from the contacts folder.
#include "vcard_reader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    readVCards(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
