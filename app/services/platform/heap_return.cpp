#include "services/platform/heap_return.h"

#include <QThreadPool>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int kSettleMilliseconds = 500;

} // namespace

void HeapReturn::soon()
{
#if defined(__GLIBC__)
    QTimer::singleShot(kSettleMilliseconds, [] { QThreadPool::globalInstance()->start([] { malloc_trim(0); }); });
#endif
}
