#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Converts a property list (binary or XML) to its XML form, in process. Safe on any
// thread: every call has its own plist tree.
class PlistXml {
public:
    // The UTF-8 XML text, or nothing when the bytes are not a property list.
    static std::optional<QByteArray> fromBytes(QByteArrayView bytes);
};
