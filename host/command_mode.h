#pragma once

// `larkvault export …` and `larkvault --help`: the host runs the application library's
// command entry with its channels and no window.
namespace CommandMode {

bool requested(int argc, char **argv);

// Needs the application object; returns the process's exit status.
int run(int argc, char **argv);

} // namespace CommandMode
