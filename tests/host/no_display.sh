#!/usr/bin/env bash
# Starts the real executable where no display can be reached: the window is refused
# with one sentence and status 1 (never Qt's abort), while the command line and the
# offscreen platform still work.
set -uo pipefail
larkvault=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
expected="larkvault: no display (set DISPLAY or WAYLAND_DISPLAY, or use 'larkvault export' / 'larkvault search' from a terminal)"
failures=0

# Runs the executable without any display in the environment, plus the given variables.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LVT_DEMO_DB HOME="$home" \
    XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home" \
    "$@" >"$home/out" 2>"$home/err"
}

fail() {
  echo "FAIL: $*"
  echo "  stderr: $(cat "$home/err")"
  failures=$((failures + 1))
}

# Refused at once: exactly the sentence on standard error.
for platform in "" xcb wayland "wayland;xcb" "xcb:nograb"; do
  run QT_QPA_PLATFORM="$platform" timeout 60 "$larkvault" --quit-after-first-frame
  status=$?
  [[ $status -eq 1 && "$(cat "$home/err")" == "$expected" ]] ||
    fail "QT_QPA_PLATFORM='$platform': status $status"
done
run timeout 60 "$larkvault" -platform xcb --quit-after-first-frame
status=$?
[[ $status -eq 1 && "$(cat "$home/err")" == "$expected" ]] || fail "-platform xcb: status $status"

# A display named but with no server behind it: Qt's own warnings, then the sentence.
run DISPLAY=:7391 QT_QPA_PLATFORM=xcb timeout 60 "$larkvault" --quit-after-first-frame
status=$?
[[ $status -eq 1 && "$(tail -n 1 "$home/err")" == "$expected" ]] || fail "unreachable DISPLAY: status $status"

# What needs no display still runs.
run timeout 60 "$larkvault" --version
status=$?
[[ $status -eq 0 && -s "$home/out" ]] || fail "--version: status $status"
run QT_QPA_PLATFORM=offscreen timeout 60 "$larkvault" --quit-after-first-frame
status=$?
[[ $status -eq 0 ]] || fail "offscreen window: status $status"
run timeout 60 "$larkvault" -platform offscreen --quit-after-first-frame
status=$?
[[ $status -eq 0 ]] || fail "-platform offscreen: status $status"

[[ $failures -eq 0 ]]
