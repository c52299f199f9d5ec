#pragma once

#include <pugixml.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A keyed archive (a property list whose "$objects" table holds the objects, which
// refer to each other by "CF$UID"), read for its texts: link previews and app messages
// keep what a person can read in one.
class KeyedArchive {
public:
    using Accept = std::function<bool(const QString &text)>;

    // Nothing when the XML cannot be parsed (one console line says why).
    static std::optional<KeyedArchive> fromXml(const QByteArray &xml);
    // From a property list in either form; nothing when it is not one.
    static std::optional<KeyedArchive> fromBytes(const QByteArray &bytes);

    // The first text that a dictionary of the archive holds under the key, following
    // references through string objects (NS.string, NS.relative, NS.base) and accepted.
    std::optional<QString> text(const QString &key, const Accept &accept = {}) const;
    // The first string anywhere in the document that is accepted.
    std::optional<QString> anyString(const Accept &accept) const;

private:
    KeyedArchive() = default;

    std::shared_ptr<pugi::xml_document> document_;
    QList<pugi::xml_node> table_;
};
