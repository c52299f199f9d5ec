#pragma once

#include <QByteArray>

#include <optional>

// A password typed at the terminal that is standard input: the prompt goes to the
// terminal, what is typed is not shown, and the terminal is put back as it was.
namespace TerminalPassword {

bool standardInputIsTerminal();

// The line typed, without its end; nothing when the terminal's echo cannot be turned off
// (then nothing is read, so nothing typed would show).
std::optional<QByteArray> read(const char *prompt);

// Puts back the echo a prompt turned off (the process is ending on a signal). Any thread.
void restoreTerminal();

} // namespace TerminalPassword
