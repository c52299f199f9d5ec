#include "services/library/library_readers.h"

#include <QThreadPool>

namespace {
Q_GLOBAL_STATIC(QThreadPool, readers)
} // namespace

namespace LibraryReaders {

QThreadPool *pool()
{
    return readers();
}

} // namespace LibraryReaders
