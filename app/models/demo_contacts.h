#pragma once

#include <array>
#include <string_view>

// The made-up people of the demo library. The contact lookup's demo seed and the
// library generator both read this one list, so the demo shows exactly these names.
namespace demo_contacts {

struct Entry {
    std::string_view address; // phones: ten digits; e-mail: lower case
    std::string_view name;
};

// A family member, a person and a business.
inline constexpr std::array<Entry, 3> kPhones{{
    {"2025550143", "Mom"},
    {"4155550172", "Jordan Avery"},
    {"6175550110", "Harbor Street Dental"},
}};

inline constexpr std::array<Entry, 6> kEmails{{
    {"priya.raman@example.com", "Priya Raman"},
    {"tomasz.nowak@example.org", "Tomasz Nowak"},
    {"hana.sato@example.net", "Hana Sato"},
    {"miguel.ortega@example.com", "Miguel Ortega"},
    {"amara.okafor@example.org", "Amara Okafor"},
    {"lena.fischer@example.net", "Lena Fischer"},
}};

} // namespace demo_contacts
