#include "services/index/xml_walk.h"

#include <QByteArray>

#include <cstring>

namespace XmlWalk {

namespace {

bool isText(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Visits the subtree below root in document order without recursion, so that deeply
// nested input cannot exhaust the stack.
template <typename Visit> void walkBelow(pugi::xml_node root, Visit &&visit)
{
    pugi::xml_node node = root.first_child();
    while (node) {
        if (!visit(node))
            return;
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != root && !node.next_sibling())
            node = node.parent();
        if (!node || node == root)
            return;
        node = node.next_sibling();
    }
}

} // namespace

bool parse(pugi::xml_document &document, const QByteArray &xml, QString &error)
{
    // A key holding only blanks keeps them; blanks between elements are dropped.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result result =
        document.load_buffer(xml.constData(), size_t(xml.size()), options, pugi::encoding_utf8);
    if (result)
        return true;
    error = QString::fromUtf8(result.description());
    return false;
}

QString innerText(pugi::xml_node element)
{
    QByteArray text;
    walkBelow(element, [&text](pugi::xml_node node) {
        if (isText(node))
            text += node.value();
        return true;
    });
    return QString::fromUtf8(text);
}

pugi::xml_node nextElement(pugi::xml_node node)
{
    for (node = node.next_sibling(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element)
            return node;
    }
    return {};
}

pugi::xml_node childElement(pugi::xml_node element, const char *name)
{
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), name) == 0)
            return child;
    }
    return {};
}

pugi::xml_node valueForKey(pugi::xml_node dict, const QString &key, KeyText keyText)
{
    for (pugi::xml_node child = childElement(dict, "key"); child; child = nextElement(child)) {
        if (std::strcmp(child.name(), "key") != 0)
            continue;
        const pugi::xml_node value = nextElement(child);
        if (!value)
            return {};
        const QString text = innerText(child);
        if ((keyText == KeyText::Trimmed ? text.trimmed() : text) == key)
            return value;
    }
    return {};
}

void forEachElement(const pugi::xml_document &document, const std::function<bool(pugi::xml_node)> &visit)
{
    walkBelow(document,
              [&visit](pugi::xml_node node) { return node.type() != pugi::node_element || visit(node); });
}

} // namespace XmlWalk
