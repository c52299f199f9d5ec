#include "services/library/library_readers.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

Q_GLOBAL_STATIC(QThreadPool, readers)

// As for the global pool, the application waits for the reads still running while it
// is being destroyed: their continuations name it as their context.
void waitForReaders()
{
    if (!readers.isDestroyed())
        readers()->waitForDone();
}

} // namespace

namespace LibraryReaders {

QThreadPool *pool()
{
    static const bool waitsAtExit = [] {
        qAddPostRoutine(waitForReaders);
        return true;
    }();
    Q_UNUSED(waitsAtExit);
    return readers();
}

} // namespace LibraryReaders
