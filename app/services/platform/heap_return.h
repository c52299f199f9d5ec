#pragma once

// After a large piece of work lets go of its memory (a long conversation closed, an export
// finished), the C library keeps the freed heap for reuse, so the process stays as large
// as it was at its peak. This gives the free part back to the system.
namespace HeapReturn {

// Returns the free heap a moment later, once deferred deletions have run, on a worker
// (trimming a large heap takes a few milliseconds). Call on a thread with an event loop.
void soon();

} // namespace HeapReturn
