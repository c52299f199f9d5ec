#pragma once

#include "method_channel.h"

#include <QByteArray>
#include <QString>

#include <optional>

// "com.larkvault.app/emoji": draws an emoji sequence with the colour emoji font
// and answers a PNG cropped to its visible pixels, for documents whose own
// fonts cannot draw colour emoji. Runs on the main thread.
class EmojiChannel {
public:
    void handle(const embedding::MethodCall &call, const embedding::MethodResultReply &reply);

    // Nothing when the text is empty, measures as nothing, or the picture
    // cannot be made. Text that draws no visible pixel keeps its whole,
    // transparent picture.
    static std::optional<QByteArray> render(const QString &text, double size);
};
