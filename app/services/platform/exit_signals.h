#pragma once

#include <functional>

// SIGINT, SIGTERM and SIGHUP end the process as its own quitting would leave things. The
// handler only writes the signal's number into a pipe; a thread of its own reads it, runs
// the clean-up given here and ends the process with status 128 + the signal. A signal the
// process was started ignoring (nohup, a background job) stays ignored. Once per process;
// later calls change nothing.
namespace ExitSignals {

void install(std::function<void()> cleanUp);

} // namespace ExitSignals
