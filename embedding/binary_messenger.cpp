#include "binary_messenger.h"

#include <QMetaObject>
#include <QMutex>

#include <atomic>
#include <map>

namespace embedding {

// The replies of the calls in flight, by call number. The queued events carry only
// a call's number and its answer bytes, so dropping one unrun drops nothing more.
class LocalMessenger::Calls {
public:
    explicit Calls(QObject *home) : home_(home) {}

    // Keeps the reply under a new call number; nothing (and the reply left as it
    // was) once closed.
    std::optional<quint64> add(BinaryReply &reply)
    {
        QMutexLocker lock(&mutex_);
        if (!home_)
            return std::nullopt;
        const quint64 id = next_++;
        waiting_.emplace(id, std::move(reply));
        return id;
    }

    bool isWaiting(quint64 id) const
    {
        QMutexLocker lock(&mutex_);
        return waiting_.count(id) > 0;
    }

    BinaryReply take(quint64 id)
    {
        QMutexLocker lock(&mutex_);
        const auto found = waiting_.find(id);
        if (found == waiting_.end())
            return {};
        BinaryReply reply = std::move(found->second);
        waiting_.erase(found);
        return reply;
    }

    // Called on the messenger's thread.
    void answer(quint64 id, std::optional<QByteArray> bytes)
    {
        if (BinaryReply reply = take(id))
            reply(std::move(bytes));
    }

    // From any thread: the answer waits for the messenger's event loop. Once
    // closed, it is dropped.
    void post(const std::shared_ptr<Calls> &self, quint64 id, std::optional<QByteArray> bytes)
    {
        QMutexLocker lock(&mutex_);
        if (!home_)
            return;
        QMetaObject::invokeMethod(
            home_, [weak = std::weak_ptr<Calls>(self), id, bytes = std::move(bytes)] {
                if (const auto calls = weak.lock())
                    calls->answer(id, bytes);
            },
            Qt::QueuedConnection);
    }

    int size() const
    {
        QMutexLocker lock(&mutex_);
        return static_cast<int>(waiting_.size());
    }

    // The replies still waiting, oldest first; nothing is posted afterwards.
    std::map<quint64, BinaryReply> close()
    {
        QMutexLocker lock(&mutex_);
        home_ = nullptr;
        return std::exchange(waiting_, {});
    }

private:
    mutable QMutex mutex_;
    QObject *home_; // null once closed
    quint64 next_ = 0;
    std::map<quint64, BinaryReply> waiting_;
};

namespace {

// The handler's side of one call: the first answer wins. A handler that drops its
// reply without answering produces the empty (not-implemented) reply, unless the
// messenger is closed or gone by then; nothing is posted in that case.
class ReplyOnce {
public:
    ReplyOnce(const std::shared_ptr<LocalMessenger::Calls> &calls, quint64 id) : calls_(calls), id_(id) {}
    ~ReplyOnce() { deliver(QByteArray()); }

    void deliver(std::optional<QByteArray> bytes)
    {
        if (answered_.exchange(true))
            return;
        if (const auto calls = calls_.lock())
            calls->post(calls, id_, std::move(bytes));
    }

private:
    std::weak_ptr<LocalMessenger::Calls> calls_;
    quint64 id_;
    std::atomic_bool answered_{false};
};

} // namespace

LocalMessenger::LocalMessenger(QObject *parent) : QObject(parent), calls_(std::make_shared<Calls>(this)) {}

LocalMessenger::~LocalMessenger()
{
    close();
}

void LocalMessenger::send(const QString &channel, const QByteArray &message, BinaryReply reply)
{
    const auto id = calls_->add(reply);
    if (!id) {
        reply(std::nullopt);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, channel, message, id = *id] {
            if (!calls_->isWaiting(id))
                return; // answered when the messenger closed
            const auto handler = handlers_.value(channel);
            if (!handler) {
                calls_->answer(id, std::nullopt);
                return;
            }
            auto once = std::make_shared<ReplyOnce>(calls_, id);
            handler(message, [once](std::optional<QByteArray> bytes) {
                once->deliver(bytes ? std::move(bytes) : QByteArray());
            });
        },
        Qt::QueuedConnection);
}

void LocalMessenger::setMessageHandler(const QString &channel, BinaryMessageHandler handler)
{
    if (handler)
        handlers_.insert(channel, std::move(handler));
    else
        handlers_.remove(channel);
}

int LocalMessenger::pendingCalls() const
{
    return calls_->size();
}

void LocalMessenger::close()
{
    for (auto &waiting : calls_->close())
        waiting.second(std::nullopt);
}

} // namespace embedding
