#!/usr/bin/env bash
# Quits the real executable while its attachment indexer is at work: 20 times,
# two at a time so that each runs under the other's load, each on a fresh copy of
# a small generated library (so the indexer always has work). No run may crash,
# hang, abort or draw a sanitizer report, and each must log its stopped run.
set -euo pipefail
larkvault=$1
mklibrary=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$mklibrary" "$work/library" --messages 300 --attachments 30 >/dev/null

quit_while_indexing() {
  local run=$1 status=0
  cp -a "$work/library" "$run"
  chmod 700 "$run" # it is the runtime folder too
  env -u LVT_DEMO_DB HOME="$run" XDG_DATA_HOME="$run/data" XDG_STATE_HOME="$run/state" \
    XDG_RUNTIME_DIR="$run" QT_QPA_PLATFORM=offscreen \
    timeout 60 "$larkvault" --quit-after-first-frame "$run/Library/Messages/chat.db" \
    >"$run/output" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || grep -Eq 'Sanitizer|runtime error|ASSERT' "$run/output" \
    || ! grep -Eq 'attachments\.index completed=false stopped=true' "$run/state/Larkvault/diagnostics.log"; then
    echo "run $(basename "$run") failed with exit status $status (124: it hung):"
    cat "$run/output" "$run/state/Larkvault/diagnostics.log"
    return 1
  fi
}

failed=0
for round in $(seq 1 10); do
  quit_while_indexing "$work/run-$round-a" & first=$!
  quit_while_indexing "$work/run-$round-b" & second=$!
  wait "$first" || failed=1
  wait "$second" || failed=1
done
exit "$failed"
