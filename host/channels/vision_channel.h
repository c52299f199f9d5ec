#pragma once

#include "method_channel.h"

#include <QThreadPool>

// "com.larkvault.app/vision": text recognition in pictures, the text layer of
// PDFs and recognition of rendered PDF pages. Calls return at once; the work
// runs on the channel's own low-priority pool, several calls side by side.
class VisionChannel {
public:
    VisionChannel();

    void handle(const embedding::MethodCall &call, const embedding::MethodResultReply &reply);

private:
    QThreadPool pool_;
};
