#pragma once

#include <QByteArray>
#include <QString>

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace embedding {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

// A value that can cross a method channel: null, bool, 64-bit integer, double,
// text, byte data, list, or map keyed by values.
class EncodableValue {
public:
    using Variant = std::variant<std::monostate, bool, std::int64_t, double, QString, QByteArray,
                                 EncodableList, EncodableMap>;

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) {}
    EncodableValue(bool v) : value_(v) {}
    // Every integer type (int, qint64, qsizetype, unsigned, ...) is a 64-bit integer;
    // one template so that none of them is ambiguous.
    template <typename Integer>
        requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>)
    EncodableValue(Integer v) : value_(static_cast<std::int64_t>(v))
    {
    }
    EncodableValue(double v) : value_(v) {}
    EncodableValue(const char *v) : value_(QString::fromUtf8(v)) {}
    EncodableValue(QString v) : value_(std::move(v)) {}
    EncodableValue(QByteArray v) : value_(std::move(v)) {}
    EncodableValue(EncodableList v) : value_(std::move(v)) {}
    EncodableValue(EncodableMap v) : value_(std::move(v)) {}

    const Variant &variant() const { return value_; }

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    template <typename T> bool is() const { return std::holds_alternative<T>(value_); }
    template <typename T> const T *getIf() const { return std::get_if<T>(&value_); }

    // Convenience readers that answer nothing when the kind differs.
    std::optional<QString> toText() const;
    std::optional<std::int64_t> toInt() const;
    std::optional<double> toDouble() const; // integers are widened
    std::optional<bool> toBool() const;
    const EncodableMap *toMap() const { return getIf<EncodableMap>(); }
    const EncodableList *toList() const { return getIf<EncodableList>(); }

    // Looks up a text key in a map value; null when absent or not a map.
    const EncodableValue *find(const char *key) const;

    bool operator==(const EncodableValue &other) const;
    std::strong_ordering operator<=>(const EncodableValue &other) const;

private:
    Variant value_;
};

} // namespace embedding
