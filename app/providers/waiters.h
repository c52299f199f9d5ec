#pragma once

#include <QFuture>
#include <QPromise>

#include <vector>

// Everyone waiting for the same piece of work gets a future of their own: a QFuture
// takes only one continuation, so a shared one would drop all but the last.
class Waiters {
public:
    QFuture<void> add()
    {
        QPromise<void> &promise = m_promises.emplace_back();
        promise.start();
        return promise.future();
    }

    void finishAll()
    {
        std::vector<QPromise<void>> finishing;
        finishing.swap(m_promises);
        for (QPromise<void> &promise : finishing)
            promise.finish();
    }

    bool isEmpty() const { return m_promises.empty(); }

private:
    std::vector<QPromise<void>> m_promises;
};
