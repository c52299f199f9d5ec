/*
 * Turns values into the bytes of the standard codec and back. A Writer appends to one growing
 * buffer and recurses through lists and maps, while a Reader moves one position forward through
 * the bytes and gives up with an empty optional at the first thing that does not fit. The public
 * functions make a fresh Writer or Reader per message and call it value by value in wire order.
 * Padding is counted from the first byte of the whole message, so an envelope tag, a method name
 * and the values after them must pass through the same Writer or Reader.
 */
#include "standard_codec.h"

#include <QtEndian>

#include <cstring>

namespace embedding {

namespace {

// The type byte in front of a value. These numbers are the wire format and cannot be renumbered.
// The Writer emits neither the typed number lists nor LargeInt; the number lists are only read.
enum Type : quint8 {
    Null = 0, True = 1, False = 2, Int32 = 3, Int64 = 4, LargeInt = 5, Float64 = 6,
    String = 7, Uint8List = 8, Int32List = 9, Int64List = 10, Float64List = 11,
    List = 12, Map = 13, Float32List = 14,
};

// Nesting deeper than this is refused so that hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 256;

class Writer {
public:
    QByteArray out;

    void byte(quint8 b) { out.append(static_cast<char>(b)); }
    template <typename T> void raw(T v)
    {
        v = qToLittleEndian(v);
        out.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
    // Sizes below 254 are their own single byte; 254 and 255 announce a two- or four-byte size. So
    // 253 is one byte, and 300 becomes 254, 0x2C, 0x01.
    void size(qsizetype n)
    {
        if (n < 254) {
            byte(static_cast<quint8>(n));
        } else if (n <= 0xffff) {
            byte(254);
            raw<quint16>(static_cast<quint16>(n));
        } else {
            byte(255);
            raw<quint32>(static_cast<quint32>(n));
        }
    }
    // Pads with zeros up to a multiple of the given width, counted from the start of the buffer.
    // In a success envelope holding 2.5, the tag is byte 0 and the type byte 1, so six zeros
    // follow and the number starts at byte 8.
    void align(int to)
    {
        while (out.size() % to != 0)
            byte(0);
    }
    // The visitor picks the write overload for the alternative the value holds; the list and map
    // overloads call back into this method for their items.
    void value(const EncodableValue &v)
    {
        std::visit([this](const auto &x) { write(x); }, v.variant());
    }

private:
    void write(std::monostate) { byte(Null); }
    void write(bool b) { byte(b ? True : False); }
    void write(std::int64_t i)
    {
        // The smaller form is chosen by value, so 1 takes four bytes and 1 << 40 takes eight. The
        // Reader widens both to 64 bits, so the width does not survive a round trip.
        if (i >= INT32_MIN && i <= INT32_MAX) {
            byte(Int32);
            raw<qint32>(static_cast<qint32>(i));
        } else {
            byte(Int64);
            raw<qint64>(i);
        }
    }
    void write(double d)
    {
        byte(Float64);
        align(8);
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        raw<quint64>(bits);
    }
    void write(const QString &s)
    {
        byte(String);
        const QByteArray utf8 = s.toUtf8();
        // The size counts UTF-8 bytes, not QChars, so the text has to be converted before its size
        // is written.
        size(utf8.size());
        out.append(utf8);
    }
    void write(const QByteArray &b)
    {
        byte(Uint8List);
        size(b.size());
        out.append(b);
    }
    void write(const EncodableList &list)
    {
        byte(List);
        size(static_cast<qsizetype>(list.size()));
        for (const auto &item : list)
            value(item);
    }
    void write(const EncodableMap &map)
    {
        byte(Map);
        size(static_cast<qsizetype>(map.size()));
        for (const auto &[k, v] : map) {
            value(k);
            value(v);
        }
    }
};

// Each read returns an empty optional when too few bytes are left. After a failure the position
// may stand in the middle of a value, so the callers abandon the whole message.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : data_(bytes) {}

    bool atEnd() const { return pos_ == data_.size(); }

    std::optional<quint8> byte()
    {
        if (pos_ >= data_.size())
            return std::nullopt;
        return static_cast<quint8>(data_[pos_++]);
    }
    template <typename T> std::optional<T> raw()
    {
        // Comparing with what is left, rather than adding to the position, leaves no sum that
        // could overflow.
        if (data_.size() - pos_ < static_cast<qsizetype>(sizeof(T)))
            return std::nullopt;
        T v;
        std::memcpy(&v, data_.constData() + pos_, sizeof v);
        pos_ += sizeof v;
        return qFromLittleEndian(v);
    }
    std::optional<qsizetype> size()
    {
        auto b = byte();
        if (!b)
            return std::nullopt;
        if (*b < 254)
            return *b;
        if (*b == 254) {
            auto v = raw<quint16>();
            return v ? std::optional<qsizetype>(*v) : std::nullopt;
        }
        auto v = raw<quint32>();
        return v ? std::optional<qsizetype>(*v) : std::nullopt;
    }
    std::optional<QByteArray> bytes(qsizetype n)
    {
        if (n < 0 || data_.size() - pos_ < n)
            return std::nullopt;
        QByteArray b = data_.mid(pos_, n);
        pos_ += n;
        return b;
    }
    bool align(int to)
    {
        // Mirrors the padding of the Writer. The skipped bytes are not compared with zero.
        while (pos_ % to != 0) {
            if (!byte())
                return false;
        }
        return true;
    }

    // Reads one value with everything nested in it. The outermost value has depth 0, so one inside
    // 256 lists is still read and one inside 257 is refused.
    std::optional<EncodableValue> value(int depth = 0)
    {
        if (depth > kMaxDepth)
            return std::nullopt;
        auto type = byte();
        if (!type)
            return std::nullopt;
        switch (*type) {
        case Null: return EncodableValue();
        case True: return EncodableValue(true);
        case False: return EncodableValue(false);
        case Int32: {
            auto v = raw<qint32>();
            return v ? std::optional<EncodableValue>(static_cast<std::int64_t>(*v)) : std::nullopt;
        }
        case Int64: {
            auto v = raw<qint64>();
            return v ? std::optional<EncodableValue>(static_cast<std::int64_t>(*v)) : std::nullopt;
        }
        case Float64: {
            if (!align(8))
                return std::nullopt;
            auto bits = raw<quint64>();
            if (!bits)
                return std::nullopt;
            double d;
            std::memcpy(&d, &*bits, sizeof d);
            return EncodableValue(d);
        }
        case String: {
            auto n = size();
            auto b = n ? bytes(*n) : std::nullopt;
            return b ? std::optional<EncodableValue>(QString::fromUtf8(*b)) : std::nullopt;
        }
        case Uint8List: {
            auto n = size();
            auto b = n ? bytes(*n) : std::nullopt;
            return b ? std::optional<EncodableValue>(*b) : std::nullopt;
        }
        case Int32List: return numberList<qint32>(4);
        case Int64List: return numberList<qint64>(8);
        case Float64List: return numberList<double>(8);
        case Float32List: return numberList<float>(4);
        case List: {
            auto n = size();
            // Every item takes at least one byte, so a count above the bytes left cannot be
            // honest. Refusing it here keeps a few bytes that claim four billion items from
            // reaching the reserve below.
            if (!n || *n > remaining())
                return std::nullopt;
            EncodableList list;
            list.reserve(static_cast<size_t>(*n));
            for (qsizetype i = 0; i < *n; ++i) {
                auto item = value(depth + 1);
                if (!item)
                    return std::nullopt;
                list.push_back(std::move(*item));
            }
            return EncodableValue(std::move(list));
        }
        case Map: {
            auto n = size();
            if (!n || *n > remaining())
                return std::nullopt;
            EncodableMap map;
            for (qsizetype i = 0; i < *n; ++i) {
                auto k = value(depth + 1);
                auto v = k ? value(depth + 1) : std::nullopt;
                if (!v)
                    return std::nullopt;
                // When a key occurs twice, the later value replaces the earlier one.
                map.insert_or_assign(std::move(*k), std::move(*v));
            }
            return EncodableValue(std::move(map));
        }
        default:
            return std::nullopt; // includes LargeInt, which no peer of ours sends
        }
    }

private:
    qsizetype remaining() const { return data_.size() - pos_; }

    // Typed number lists from other peers arrive as plain lists of numbers.
    template <typename T> std::optional<EncodableValue> numberList(int alignment)
    {
        auto n = size();
        // The order matters: the padding comes after the size, and only then does the number of
        // bytes left say how many items fit. Dividing avoids overflow in count times width. This
        // check is also what lets the loop dereference each read without testing it.
        if (!n || !align(alignment) || *n > remaining() / static_cast<qsizetype>(sizeof(T)))
            return std::nullopt;
        EncodableList list;
        for (qsizetype i = 0; i < *n; ++i) {
            if constexpr (std::is_floating_point_v<T>) {
                using Bits = std::conditional_t<sizeof(T) == 8, quint64, quint32>;
                // The byte order is settled on an integer of the same width, then the bits are
                // copied into the floating-point number.
                auto bits = raw<Bits>();
                T f;
                std::memcpy(&f, &*bits, sizeof f);
                list.emplace_back(static_cast<double>(f));
            } else {
                list.emplace_back(static_cast<std::int64_t>(*raw<T>()));
            }
        }
        return EncodableValue(std::move(list));
    }

    // A reference, not a copy: the byte array has to outlive the Reader.
    const QByteArray &data_;
    qsizetype pos_ = 0;
};

} // namespace

QByteArray StandardMessageCodec::encode(const EncodableValue &value)
{
    Writer w;
    w.value(value);
    return w.out;
}

std::optional<EncodableValue> StandardMessageCodec::decode(const QByteArray &bytes)
{
    Reader r(bytes);
    auto v = r.value();
    // Bytes left over after one complete value make the whole message invalid.
    if (!v || !r.atEnd())
        return std::nullopt;
    return v;
}

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall &call)
{
    Writer w;
    w.value(EncodableValue(call.method));
    w.value(call.arguments);
    return w.out;
}

std::optional<MethodCall> StandardMethodCodec::decodeMethodCall(const QByteArray &bytes)
{
    Reader r(bytes);
    auto name = r.value();
    auto args = name ? r.value() : std::nullopt;
    // Arguments are required even when there are none, since null still takes a byte: a call "ab"
    // without arguments is 7, 2, 'a', 'b', 0.
    if (!args || !r.atEnd() || !name->is<QString>())
        return std::nullopt;
    return MethodCall{*name->toText(), std::move(*args)};
}

QByteArray StandardMethodCodec::encodeSuccess(const EncodableValue &value)
{
    Writer w;
    // With the tag in front even a null result is two bytes, 0 and 0, and cannot be confused with
    // the empty reply that means not implemented.
    w.byte(0);
    w.value(value);
    return w.out;
}

QByteArray StandardMethodCodec::encodeError(const QString &code, const QString &message,
                                            const EncodableValue &details)
{
    Writer w;
    w.byte(1);
    w.value(EncodableValue(code));
    // A null QString travels as Null, while an empty but non-null one travels as a String of size
    // 0.
    w.value(message.isNull() ? EncodableValue() : EncodableValue(message));
    w.value(details);
    return w.out;
}

MethodResult StandardMethodCodec::decodeReply(const QByteArray &bytes)
{
    // Has to come before the tag is read, because an empty reply is an answer of its own and not a
    // malformed envelope.
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    Reader r(bytes);
    const auto tag = r.byte();
    if (tag == 0) {
        auto v = r.value();
        if (v && r.atEnd())
            return MethodResult::success(std::move(*v));
    } else if (tag == 1) {
        auto code = r.value();
        auto message = code ? r.value() : std::nullopt;
        auto details = message ? r.value() : std::nullopt;
        // The code must be a string, but a message without text is accepted and becomes a null
        // QString.
        if (details && r.atEnd() && code->is<QString>())
            return MethodResult::error(*code->toText(), message->toText().value_or(QString()),
                                       std::move(*details));
    }
    // Both branches fall through to here when their contents do not fit, as does any other tag.
    return MethodResult::error(QStringLiteral("decode-failure"),
                               QStringLiteral("malformed reply envelope"));
}

} // namespace embedding
