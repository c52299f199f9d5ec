#!/usr/bin/env bash
# Every program the installed binaries start must come with the package: its sources are
# searched for the places that start a child process, each must name its program
# literally, and the Debian package that provides that program here (dpkg -S) must be
# among the given packages (by default the run-time packages of scripts/setup, which
# the package's Depends follow). Needs no network.
# Usage: started_programs_test.sh SOURCE_DIR [PACKAGE]...
set -euo pipefail
cd "$1"
shift
if [ $# -gt 0 ]; then packages=("$@"); else mapfile -t packages < <(scripts/setup --runtime-packages); fi
failed=0
fail() { echo "started_programs_test: $*" >&2; failed=1; }

# The installed binaries are built from these folders (tests and benchmarks are not).
sources=(app host embedding tools)
# Shell::run and Shell::runSync anywhere; QProcess's own calls where QProcess is used.
# The one generic runner (services/platform/shell.*) starts what its callers name.
runner='^app/services/platform/shell\.(cpp|h):'
mapfile -t process_files < <(grep -rlE --include='*.cpp' --include='*.h' '#include <QProcess>' "${sources[@]}")
calls=$( {
  grep -rnE --include='*.cpp' --include='*.h' 'Shell::run(Sync)?\(' "${sources[@]}" || true
  [ ${#process_files[@]} -eq 0 ] || grep -nE --with-filename '\.start\(|::startDetached\(|::execute\(' \
    "${process_files[@]}" || true
} | grep -vE -e "$runner" -e ':[0-9]+:\s*//' || true)
[ -n "$calls" ] || fail "found no place that starts a program: has the search gone wrong?"

declare -A started_by=()
while IFS= read -r call; do
  [ -n "$call" ] || continue
  if [[ $call =~ (run|runSync|start|startDetached|execute)\(QStringLiteral\(\"([^\"]+)\"\) ]]; then
    program=${BASH_REMATCH[2]}
    started_by[$program]="${started_by[$program]:-}${started_by[$program]:+, }${call%%:*}"
  else
    fail "cannot tell which program this starts (name it literally): $call"
  fi
done <<< "$calls"

for program in "${!started_by[@]}"; do
  path=$(command -v "$program" || true)
  owner=""
  for candidate in "$path" "/usr/bin/$program" "/bin/$program"; do
    [ -n "$candidate" ] || continue
    owner=$(dpkg -S "$candidate" 2> /dev/null | grep -v '^diversion' | head -1 | cut -d: -f1) &&
      [ -n "$owner" ] && break
  done
  if [ -z "$owner" ]; then
    fail "$program (started in ${started_by[$program]}) is not installed here from a Debian package"
  elif ! printf '%s\n' "${packages[@]}" | grep -qx "$owner"; then
    fail "$program (started in ${started_by[$program]}) comes from $owner, which the package does not depend on"
  else
    echo "$program: $owner"
  fi
done
exit $failed
