#include "services/library/edit_history_parser.h"

#include "services/library/attributed_body_parser.h"
#include "services/library/plist_xml.h"
#include "services/index/xml_walk.h"

#include <QDebug>

#include <cmath>
#include <cstring>
#include <optional>

using XmlWalk::KeyText;

namespace {

pugi::xml_node valueFor(pugi::xml_node dict, const char *key)
{
    return XmlWalk::valueForKey(dict, QString::fromLatin1(key), KeyText::AsIs);
}

// A version counts only when its time is a number.
bool hasTime(pugi::xml_node time)
{
    bool ok = false;
    const double seconds = XmlWalk::innerText(time).trimmed().toDouble(&ok);
    return ok && std::isfinite(seconds);
}

std::optional<QString> decodeText(pugi::xml_node data)
{
    if (std::strcmp(data.name(), "data") != 0)
        return std::nullopt;
    QString base64 = XmlWalk::innerText(data);
    base64.removeIf([](QChar c) { return c.isSpace(); });
    if (base64.isEmpty())
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        qWarning().noquote() << "EditHistoryParser: failed to decode an edit entry: invalid Base64";
        return std::nullopt;
    }
    return AttributedBodyParser::extractText(*decoded);
}

QList<EditHistoryEntry> versionsFromXml(const QByteArray &xml)
{
    pugi::xml_document document;
    QString error;
    if (!XmlWalk::parse(document, xml, error)) {
        qWarning().noquote() << "EditHistoryParser: parse failed:" << error;
        return {};
    }
    const pugi::xml_node root = XmlWalk::childElement(document.document_element(), "dict");
    const pugi::xml_node versions = valueFor(valueFor(root, "ec"), "0");
    if (std::strcmp(versions.name(), "array") != 0)
        return {};

    QList<EditHistoryEntry> entries;
    for (pugi::xml_node version = XmlWalk::childElement(versions, "dict"); version;
         version = XmlWalk::nextElement(version)) {
        if (std::strcmp(version.name(), "dict") != 0)
            continue;
        const pugi::xml_node time = valueFor(version, "d");
        const pugi::xml_node text = valueFor(version, "t");
        if (!time || !text || !hasTime(time))
            continue;
        const std::optional<QString> decoded = decodeText(text);
        if (decoded && !decoded->isEmpty())
            entries.append({*decoded});
    }
    return entries;
}

} // namespace

QList<EditHistoryEntry> EditHistoryParser::parse(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    const std::optional<QByteArray> xml = PlistXml::fromBytes(bytes);
    if (!xml)
        return {};
    return versionsFromXml(*xml);
}
