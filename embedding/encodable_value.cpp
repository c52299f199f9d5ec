/*
 * Reads a variant value by kind and defines the one ordering that all comparisons share. Map
 * lookup in find() relies on that ordering, and equality is derived from it, so the two cannot
 * disagree. Lists and maps are compared element by element, which leads back into the same
 * operator for nested values.
 */
#include "encodable_value.h"

namespace embedding {

std::optional<QString> EncodableValue::toText() const
{
    if (auto v = getIf<QString>())
        return *v;
    return std::nullopt;
}

std::optional<std::int64_t> EncodableValue::toInt() const
{
    if (auto v = getIf<std::int64_t>())
        return *v;
    return std::nullopt;
}

std::optional<double> EncodableValue::toDouble() const
{
    if (auto v = getIf<double>())
        return *v;
    // An integer 5 reads as 5.0; magnitudes above 2^53 may be rounded.
    if (auto v = getIf<std::int64_t>())
        return static_cast<double>(*v);
    return std::nullopt;
}

std::optional<bool> EncodableValue::toBool() const
{
    if (auto v = getIf<bool>())
        return *v;
    return std::nullopt;
}

const EncodableValue *EncodableValue::find(const char *key) const
{
    const auto *map = toMap();
    if (!map)
        return nullptr;
    // The key is wrapped as text, so a byte-data key with the same characters does not match.
    auto it = map->find(EncodableValue(key));
    return it == map->end() ? nullptr : &it->second;
}

bool EncodableValue::operator==(const EncodableValue &other) const
{
    // Kinds must match too: integer 1 and double 1.0 are unequal, while NaN equals NaN.
    return (*this <=> other) == std::strong_ordering::equal;
}

namespace {

std::strong_ordering compareDoubles(double a, double b)
{
    // Total order so that maps keyed by doubles (NaN included) stay well formed.
    if (a < b)
        return std::strong_ordering::less;
    if (b < a)
        return std::strong_ordering::greater;
    // Reached when neither is smaller: the two are equal or at least one is NaN. NaN sorts after
    // every number, so NaN against 1.0 gives greater.
    const bool aNan = a != a, bNan = b != b;
    return aNan == bNan ? std::strong_ordering::equal
                        : (aNan ? std::strong_ordering::greater : std::strong_ordering::less);
}

template <typename Seq> std::strong_ordering compareSequences(const Seq &a, const Seq &b)
{
    // A sequence that is a prefix of the other sorts first: [1, 2] comes before [1, 2, 0]. Map
    // entries compare by key, then by value.
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

std::strong_ordering EncodableValue::operator<=>(const EncodableValue &other) const
{
    // Values of different kinds are ordered by their position in Variant, so integer 5 sorts
    // before double 1.0. Rearranging the alternatives there changes the order of mixed keys.
    if (value_.index() != other.value_.index())
        return value_.index() <=> other.value_.index();
    return std::visit(
        [&](const auto &mine) -> std::strong_ordering {
            using T = std::decay_t<decltype(mine)>;
            // The indexes are equal here, so this get cannot throw.
            const auto &theirs = std::get<T>(other.value_);
            if constexpr (std::is_same_v<T, std::monostate>)
                return std::strong_ordering::equal;
            else if constexpr (std::is_same_v<T, double>)
                return compareDoubles(mine, theirs);
            else if constexpr (std::is_same_v<T, QString>)
                return QString::compare(mine, theirs) <=> 0;
            else if constexpr (std::is_same_v<T, QByteArray>)
                return mine.compare(theirs) <=> 0;
            else if constexpr (std::is_same_v<T, EncodableList> || std::is_same_v<T, EncodableMap>)
                return compareSequences(mine, theirs);
            else
                return mine <=> theirs;
        },
        value_);
}

} // namespace embedding
