#pragma once

#include <QByteArray>
#include <QString>

#include <plist/plist.h>

// A binary property list converted to XML with libplist; empty when it does not parse.
inline QString plistXml(const QByteArray &binary)
{
    plist_t root = nullptr;
    plist_from_bin(binary.constData(), uint32_t(binary.size()), &root);
    if (!root)
        return {};
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    const QString text = QString::fromUtf8(xml, qsizetype(length));
    plist_to_xml_free(xml);
    plist_free(root);
    return text;
}
