#pragma once

#include <QString>

#include <pugixml.hpp>

#include <functional>

// Small DOM walks over property-list XML, shared by the edit-history and shared-link
// readers. Elements only: text, comments and processing instructions are passed over.
namespace XmlWalk {

// Parses UTF-8 XML; on failure returns false and puts pugixml's description in error.
bool parse(pugi::xml_document &document, const QByteArray &xml, QString &error);

// All text inside the element, joined in document order.
QString innerText(pugi::xml_node element);

// The first following sibling that is an element; an empty node when there is none.
pugi::xml_node nextElement(pugi::xml_node node);

// The first direct child element with that name; an empty node when there is none.
pugi::xml_node childElement(pugi::xml_node element, const char *name);

enum class KeyText { AsIs, Trimmed };

// In a dict element: the element following the first "key" child whose text equals
// key (compared as is or trimmed); an empty node when there is none.
pugi::xml_node valueForKey(pugi::xml_node dict, const QString &key, KeyText keyText);

// Calls visit for every element of the document, in document order, until it returns false.
void forEachElement(const pugi::xml_document &document, const std::function<bool(pugi::xml_node)> &visit);

} // namespace XmlWalk
