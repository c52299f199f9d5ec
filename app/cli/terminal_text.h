#pragma once

#include <QString>

namespace TerminalText {

// Text from the library (names, handles) made safe to print: control characters,
// escape sequences among them, are written as \xNN instead of reaching the terminal.
QString printable(const QString &text);

} // namespace TerminalText
