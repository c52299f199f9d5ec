#pragma once

// `larkvault export …`, `larkvault --help` and `larkvault --version`: the host runs the
// application library's command entry with its channels and no window.
namespace CommandMode {

bool requested(int argc, char **argv);

// Needs the application object; returns the process's exit status.
int run(int argc, char **argv);

// Whether the arguments of a window are all known, each option with its value; when
// not, prints which and the usage to standard error. Options of Qt itself take a
// single dash and are left to it.
bool windowArgumentsAreValid(int argc, const char *const *argv);

} // namespace CommandMode
