#pragma once

// Whether the window's platform can reach a display. Qt aborts the process when its
// platform cannot connect, so the window is refused before the application is made,
// with a sentence that says what to do instead.
namespace DisplayCheck {

inline constexpr const char *kNoDisplay =
    "larkvault: no display (set DISPLAY or WAYLAND_DISPLAY, or use 'larkvault export' / "
    "'larkvault search' from a terminal)";

// False when every platform Qt would try ("-platform NAME", else QT_QPA_PLATFORM, a
// list split by ';', else X11 or Wayland) is X11 without DISPLAY or Wayland without a
// compositor's socket. Platforms that need no display (offscreen, minimal, vnc, …) can start.
bool windowCanStart(int argc, const char *const *argv);

// While the application is made: a fatal message from Qt (its platform failed to
// connect after all, say to a DISPLAY with no server behind it) prints kNoDisplay and
// exits with status 1 instead of aborting. Other messages go to the handler before.
class PlatformFailureExit {
public:
    PlatformFailureExit();
    ~PlatformFailureExit();
    PlatformFailureExit(const PlatformFailureExit &) = delete;
    PlatformFailureExit &operator=(const PlatformFailureExit &) = delete;
};

} // namespace DisplayCheck
