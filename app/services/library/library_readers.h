#pragma once

class QThreadPool;

// The threads that read the Messages library and the address books. Their reads are
// short and someone waits for each, so they do not queue behind long work (reading
// attachments) on the global pool.
namespace LibraryReaders {

QThreadPool *pool();

} // namespace LibraryReaders
