#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Pulls the plain text out of an archived attributed string (message.attributedBody)
// without a full archive parser. Pure functions, safe on any thread.
class AttributedBodyParser {
public:
    // The message text, or nothing when the blob holds no usable string. Empty text
    // when the string decodes to nothing but control or undecodable bytes.
    static std::optional<QString> extractText(QByteArrayView bytes);

    // Whether the needle's bytes occur in the blob, with the blob's ASCII capitals
    // folded to lower case. A cheap filter before decoding, meant for lower-case needles
    // (it also serves as an SQL function); an empty needle always passes.
    static bool blobContainsAscii(QByteArrayView blob, QByteArrayView needle);
};
