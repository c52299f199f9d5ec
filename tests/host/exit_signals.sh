#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP to the real executable while a backup is open in its
# private folder, from the command line (mid-export) and in the window: the decrypted
# files go with the process, whose exit status is 128 + the signal.
set -euo pipefail
larkvault=$1
mklibrary=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set -m # each run in a process group of its own that keeps SIGINT, as at a terminal

"$mklibrary" "$work/encrypted" --backup --backup-password 'tide pool 7' --backup-rounds 10 \
  --messages 1500 --attachments 20 >/dev/null 2>&1
"$mklibrary" "$work/plain" --backup --messages 300 --attachments 10 >/dev/null 2>&1
printf 'tide pool 7\n' >"$work/password"

failed=0
# signal status window|export backup
while read -r signal status mode backup; do
  run="$work/$mode-$signal"
  mkdir -p "$run/data" "$run/state" "$run/tmp"
  chmod 700 "$run"
  if [ "$mode" = export ]; then
    set -- export --db "$work/$backup" --password-file "$work/password" --all --format pdf --out-dir "$run/out"
  else
    set -- "$work/$backup"
  fi
  env -u LVT_DEMO_DB HOME="$run" XDG_DATA_HOME="$run/data" XDG_STATE_HOME="$run/state" XDG_RUNTIME_DIR="$run" \
    TMPDIR="$run/tmp" QT_QPA_PLATFORM=offscreen "$larkvault" "$@" </dev/null >"$run/output" 2>&1 &
  pid=$!
  private="$run/tmp/larkvault-backups-$(id -u)"
  for _ in $(seq 1 600); do
    [ -n "$(find "$private" -name chat.db 2>/dev/null)" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  problem=""
  if [ -z "$(find "$private" -name chat.db 2>/dev/null)" ]; then
    problem="the backup was never opened"
  elif ! kill -0 "$pid" 2>/dev/null; then
    problem="it ended before the signal"
  fi
  kill "-$signal" "$pid" 2>/dev/null || true
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true # it hung: 137
  actual=0
  wait "$pid" || actual=$?
  [ "$actual" -eq "$status" ] || problem="$problem; exit status $actual, expected $status"
  [ -z "$(ls -A "$private" 2>/dev/null)" ] || problem="$problem; left in the private folder: $(ls -A "$private")"
  if grep -Eq 'Sanitizer|runtime error' "$run/output"; then
    problem="$problem; sanitizer report"
  fi
  if [ -n "$problem" ]; then
    echo "$mode, $signal: ${problem#; }"
    cat "$run/output"
    failed=1
  fi
done <<'CASES'
INT 130 export encrypted
TERM 143 export encrypted
HUP 129 export encrypted
TERM 143 window plain
HUP 129 window plain
INT 130 window plain
CASES
exit "$failed"
