#pragma once

#include "method_channel.h"

#include <QThreadPool>

#include <functional>

// Channel answers always leave from the main thread, whatever thread finished
// the work.
void answerOnMainThread(const embedding::MethodResultReply &reply, embedding::EncodableValue value);

// Runs work on the pool and answers with its value from the main thread. A
// failure inside the work is caught here and answers null; service names the
// console line.
void answerFromPool(QThreadPool &pool, const char *service,
                    std::function<embedding::EncodableValue()> work,
                    const embedding::MethodResultReply &reply);
