#pragma once

#include <QString>

#include <optional>

// How a participant is named in the participant list and in exports.
class ExhibitIdentity {
public:
    // "Name (address)"; just the address when the name is empty or the same;
    // just the name when there is no address. Both are shown as visible().
    static QString format(const std::optional<QString> &name, const std::optional<QString> &address);

    // A name or address as a document may show it: characters that would start a new
    // line or reorder the text around them (controls, line and paragraph separators,
    // bidirectional embeddings, overrides and isolates) written as "\u{XXXX}", so
    // that a hostile handle cannot fake a message line. Marks (U+200E, U+200F) stay:
    // they steer neutral characters only, and real right-to-left names carry them.
    static QString visible(const QString &text);
};
