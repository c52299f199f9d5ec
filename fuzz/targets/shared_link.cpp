// The keyed archive of a link preview (.pluginPayloadAttachment), in either form the
// file may take: a binary property list, or its XML.
#include "fuzz_check.h"
#include "services/library/plist_xml.h"
#include "services/library/shared_link.h"

#include <cstdint>

namespace {

void checkAddress(const SharedLink::OptionalText &address)
{
    if (address)
        fuzzCheck(address->startsWith(QLatin1String("http://")) || address->startsWith(QLatin1String("https://")),
                  "only a web address is taken");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QByteArray> xml = PlistXml::fromBytes(bytes))
        checkAddress(SharedLink::urlFromPlistXml(*xml));
    checkAddress(SharedLink::urlFromPlistXml(bytes));
    return 0;
}
