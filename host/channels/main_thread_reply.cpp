#include "main_thread_reply.h"

#include <QCoreApplication>
#include <QDebug>

#include <exception>

using embedding::EncodableValue;
using embedding::MethodResultReply;

void answerOnMainThread(const MethodResultReply &reply, EncodableValue value)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [reply, value = std::move(value)] { reply.success(value); }, Qt::QueuedConnection);
}

void answerFromPool(QThreadPool &pool, const char *service, std::function<EncodableValue()> work,
                    const MethodResultReply &reply)
{
    pool.start([service, work = std::move(work), reply] {
        EncodableValue value;
        try {
            value = work();
        } catch (const std::exception &e) {
            qWarning("%s: background work failed: %s", service, e.what());
        } catch (...) {
            qWarning("%s: background work failed: an exception of unknown type", service);
        }
        answerOnMainThread(reply, std::move(value));
    });
}
