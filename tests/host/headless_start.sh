#!/usr/bin/env bash
# Starts the real executable headless in an empty home folder, lets it draw its
# first frame, and checks that start-up logged its two events and exited cleanly.
set -euo pipefail
larkvault=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

env -u LVT_DEMO_DB HOME="$home" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" \
  XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen LVT_SCREENSHOT="$home/first-frame.png" \
  timeout 60 "$larkvault" --quit-after-first-frame

log="$home/state/Larkvault/diagnostics.log"
grep -Eq '^[0-9]{2}:[0-9]{2}:[0-9]{2}  app\.start version=[^ ]+ sandboxed=false$' "$log"
grep -Eq '^[0-9]{2}:[0-9]{2}:[0-9]{2}  db\.open ok=false demo=false$' "$log"
test -s "$home/first-frame.png"
