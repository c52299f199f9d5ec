#include "services/platform/exit_signals.h"

#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

int signalWriteEnd = -1;

// Only async-signal-safe calls here.
void onSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

void ExitSignals::install(std::function<void()> cleanUp)
{
    static std::once_flag once;
    std::call_once(once, [&cleanUp] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            qWarning("Larkvault: signals will end the process without its clean-up (no pipe)");
            return;
        }
        signalWriteEnd = ends[1];
        std::thread([readEnd = ends[0], cleanUp = std::move(cleanUp)] {
            unsigned char number = 0;
            while (::read(readEnd, &number, 1) != 1) {
                if (errno != EINTR)
                    return;
            }
            cleanUp();
            ::_exit(128 + number);
        }).detach();

        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction previous {};
            if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
                continue;
            ::sigaction(number, &action, nullptr);
        }
    });
}
