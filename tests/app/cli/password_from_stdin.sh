#!/usr/bin/env bash
# `larkvault export --password -` with the real executable: the password of an
# encrypted backup comes on standard input. Each case feeds some bytes and checks
# the exit status, the message, that documents were written only when it opened,
# and that the password shows nowhere.
set -euo pipefail
larkvault=$1
mklibrary=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

"$mklibrary" "$work/backup" --backup --backup-password 'tide pool 7' --backup-rounds 10 \
  --messages 60 --attachments 4 >/dev/null 2>&1
chmod -R a-w "$work/backup" # only ever read

failed=0
# name | bytes on standard input (printf format) | status | text expected on standard error
while IFS='|' read -r name input status expected; do
  run="$work/$name"
  mkdir -p "$run/data" "$run/state" "$work/tmp"
  actual=0
  # shellcheck disable=SC2059 # the input column is a printf format on purpose
  printf "$input" | env -u LVT_DEMO_DB HOME="$run" XDG_DATA_HOME="$run/data" XDG_STATE_HOME="$run/state" \
    XDG_RUNTIME_DIR="$work" TMPDIR="$work/tmp" timeout 120 "$larkvault" export --db "$work/backup" --password - --all \
    --format txt --out-dir "$run/out" >"$run/stdout" 2>"$run/stderr" || actual=$?
  problem=""
  [ "$actual" -eq "$status" ] || problem="exit status $actual, expected $status"
  grep -qF -- "$expected" "$run/stderr" || problem="$problem; no \"$expected\" on standard error"
  if [ "$status" -eq 0 ]; then
    [ -n "$(ls -A "$run/out" 2>/dev/null)" ] || problem="$problem; no documents written"
  else
    [ ! -e "$run/out" ] || problem="$problem; $run/out was made"
  fi
  if grep -rqF 'tide pool' "$run/stdout" "$run/stderr" "$run/state" "$run/data"; then
    problem="$problem; the password was written out"
  fi
  if grep -Eq 'Sanitizer|runtime error' "$run/stderr"; then
    problem="$problem; sanitizer report"
  fi
  if [ -n "$problem" ]; then
    echo "case $name: ${problem#; }"
    cat "$run/stderr"
    failed=1
  fi
done <<'CASES'
right|tide pool 7\n|0|messages written to
right-without-line-end|tide pool 7|0|messages written to
right-windows-line-end|tide pool 7\r\n|0|messages written to
only-first-line|tide pool 7\nsomething else\n|0|messages written to
wrong|tide pool 8\n|1|That password does not open this backup.
empty||1|no password came on standard input
empty-line|\n|1|no password came on standard input
CASES

[ -z "$(ls -A "$work/tmp/larkvault-backups-$(id -u)" 2>/dev/null)" ] ||
  { echo "decrypted files were left behind"; failed=1; }
exit "$failed"
