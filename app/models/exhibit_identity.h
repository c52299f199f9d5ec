#pragma once

#include <QString>

#include <optional>

// How a participant is named in the participant list and in exports.
class ExhibitIdentity {
public:
    // "Name (address)"; just the address when the name is empty or the same;
    // just the name when there is no address.
    static QString format(const std::optional<QString> &name, const std::optional<QString> &address);
};
