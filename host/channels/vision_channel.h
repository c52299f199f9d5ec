#pragma once

#include "method_channel.h"

#include <QThreadPool>

#include <atomic>

// "com.larkvault.app/vision": text recognition in pictures, the text layer of
// PDFs and recognition of rendered PDF pages. Calls return at once; the work
// runs on the channel's own low-priority pool, several calls side by side.
class VisionChannel {
public:
    VisionChannel();
    // Closes, then waits for the work already running.
    ~VisionChannel();

    // Drops the calls still waiting and stops long PDFs after their current
    // page, so that quitting does not wait for them.
    void close();

    void handle(const embedding::MethodCall &call, const embedding::MethodResultReply &reply);

private:
    std::atomic_bool closing_{false};
    QThreadPool pool_; // declared last: it waits for its work before closing_ goes
};
