/*
 * Parses the bytes into a plist tree and writes that tree out again as XML, copying the text into
 * a QByteArray before libplist's own buffers are released.
 */
#include "services/library/plist_xml.h"

#include <plist/plist.h>

#include <limits>
#include <memory>

namespace {

struct PlistFree {
    void operator()(plist_t plist) const { plist_free(plist); }
};
struct XmlFree {
    void operator()(char *xml) const { plist_to_xml_free(xml); }
};

} // namespace

std::optional<QByteArray> PlistXml::fromBytes(QByteArrayView bytes)
{
    // libplist takes a 32-bit length, so a larger input is refused rather than cut short by the
    // cast below.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &raw);
    const std::unique_ptr<void, PlistFree> plist(raw);
    if (!plist)
        return std::nullopt;
    char *xmlRaw = nullptr;
    uint32_t length = 0;
    plist_to_xml(plist.get(), &xmlRaw, &length);
    const std::unique_ptr<char, XmlFree> xml(xmlRaw);
    if (!xml)
        return std::nullopt;
    return QByteArray(xml.get(), qsizetype(length));
}
