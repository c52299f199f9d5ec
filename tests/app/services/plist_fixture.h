#pragma once

#include <QByteArray>

#include <plist/plist.h>

#include <initializer_list>
#include <utility>

// Property lists built with libplist for tests. Every node returned is owned by the
// container it is put into; toBinary takes the root and free it.
namespace plist_fixture {

inline plist_t dict(std::initializer_list<std::pair<const char *, plist_t>> items)
{
    plist_t node = plist_new_dict();
    for (const auto &[key, value] : items)
        plist_dict_set_item(node, key, value);
    return node;
}

inline plist_t array(std::initializer_list<plist_t> items)
{
    plist_t node = plist_new_array();
    for (plist_t item : items)
        plist_array_append_item(node, item);
    return node;
}

inline plist_t string(const char *text)
{
    return plist_new_string(text);
}

inline plist_t uid(uint64_t index)
{
    return plist_new_uid(index);
}

inline plist_t real(double value)
{
    return plist_new_real(value);
}

inline plist_t data(const QByteArray &bytes)
{
    return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
}

inline QByteArray toBinary(plist_t root)
{
    char *out = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &out, &length);
    QByteArray bytes(out, qsizetype(length));
    plist_to_bin_free(out);
    plist_free(root);
    return bytes;
}

} // namespace plist_fixture
