#include "cli/terminal_password.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <termios.h>
#include <unistd.h>

namespace {

std::mutex echoGuard;
// The terminal's settings while a prompt has its echo off.
std::optional<termios> settingsBefore;

void writeAll(int fd, const char *text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

// Up to the line's end or the input's; the line end is not kept.
QByteArray readLine(int fd)
{
    QByteArray line;
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == '\n')
            break;
        line.append(byte);
    }
    while (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

bool TerminalPassword::standardInputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<QByteArray> TerminalPassword::read(const char *prompt)
{
    termios before {};
    if (::tcgetattr(STDIN_FILENO, &before) != 0)
        return std::nullopt;
    termios quiet = before;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL; // the line end still shows, so that what follows starts on a new line
    {
        const std::lock_guard lock(echoGuard);
        settingsBefore = before;
        // Flushed: whatever was typed before the prompt has been shown already.
        if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) {
            settingsBefore.reset();
            return std::nullopt;
        }
    }
    // Prompted once the echo is off, so that nothing typed after the prompt shows.
    const int terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    writeAll(terminal >= 0 ? terminal : STDERR_FILENO, prompt);
    if (terminal >= 0)
        ::close(terminal);
    const QByteArray line = readLine(STDIN_FILENO);
    restoreTerminal();
    return line;
}

void TerminalPassword::restoreTerminal()
{
    const std::lock_guard lock(echoGuard);
    if (!settingsBefore)
        return;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &*settingsBefore);
    settingsBefore.reset();
}
