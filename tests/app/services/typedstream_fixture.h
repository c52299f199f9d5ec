#pragma once

#include <QByteArray>

#include <initializer_list>

// Attributed-body blobs laid out like the ones Messages writes: the archive header, the
// class chain down to NSString, the "+" string with its length field, then attribute
// runs and an attribute dictionary.
namespace typedstream_fixture {

inline QByteArray bytes(std::initializer_list<unsigned char> values)
{
    QByteArray out;
    for (unsigned char value : values)
        out.append(char(value));
    return out;
}

inline QByteArray lengthField(qsizetype length)
{
    if (length < 0x80)
        return bytes({quint8(length)});
    if (length <= 0xFFFF)
        return bytes({0x81, quint8(length), quint8(length >> 8)});
    return bytes({0x82, quint8(length), quint8(length >> 8), quint8(length >> 16), quint8(length >> 24)});
}

// Everything up to and including the string start marker 0x01 0x2B.
inline QByteArray head()
{
    return bytes({0x04, 0x0b}) + "streamtyped" +
           bytes({0x81, 0xe8, 0x03, 0x84, 0x01, 0x40, 0x84, 0x84, 0x84, 0x12}) + "NSAttributedString" +
           bytes({0x00, 0x84, 0x84, 0x08}) + "NSObject" + bytes({0x00, 0x85, 0x92, 0x84, 0x84, 0x84, 0x08}) +
           "NSString" + bytes({0x01, 0x94, 0x84, 0x01, 0x2b});
}

// What follows the string: its end byte, the attribute runs and a dictionary.
inline QByteArray tail()
{
    return bytes({0x86, 0x84, 0x02, 0x69, 0x49, 0x01, 0x05, 0x92, 0x84, 0x84, 0x84, 0x0c}) + "NSDictionary" +
           bytes({0x00, 0x94, 0x84, 0x01, 0x69, 0x01, 0x92, 0x84, 0x96, 0x96, 0x1d}) +
           "__kIMMessagePartAttributeName" + bytes({0x86, 0x86});
}

inline QByteArray attributedBody(const QByteArray &utf8)
{
    return head() + lengthField(utf8.size()) + utf8 + tail();
}

} // namespace typedstream_fixture
