#!/usr/bin/env bash
# `larkvault export --password -` with a terminal on standard input (a pseudo-terminal):
# the prompt shows on it, the password typed does not, and the terminal has its echo
# back afterwards, also when Ctrl+C ends the prompt (exit status 130).
set -euo pipefail
larkvault=$1
mklibrary=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$mklibrary" "$work/backup" --backup --backup-password 'tide pool 7' --backup-rounds 10 \
  --messages 60 --attachments 4 >/dev/null 2>&1
mkdir -p "$work/data" "$work/state" "$work/tmp"

env -u LVT_DEMO_DB HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work" \
  TMPDIR="$work/tmp" python3 - "$larkvault" "$work" <<'PYTHON'
import fcntl, os, pty, subprocess, sys, termios, time

larkvault, work = sys.argv[1], sys.argv[2]
failed = False

# typed: what is written to the terminal once the prompt shows | status
cases = [("typed", b"tide pool 7\r", 0), ("ctrl-c", b"\x03", 130)]
for name, typed, expected in cases:
    master, slave = pty.openpty()
    process = subprocess.Popen(
        [larkvault, "export", "--db", f"{work}/backup", "--password", "-", "--all", "--format", "txt",
         "--out-dir", f"{work}/out-{name}"],
        stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
        # The pseudo-terminal becomes the process's own terminal: /dev/tty, and Ctrl+C.
        preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    output = b""
    sent = False
    deadline = time.monotonic() + 120
    while process.poll() is None and time.monotonic() < deadline:
        os.set_blocking(master, False)
        try:
            output += os.read(master, 4096)
        except BlockingIOError:
            time.sleep(0.05)
        if not sent and b"Backup password: " in output:
            os.write(master, typed)
            sent = True
    if process.poll() is None:
        process.kill()
    process.wait()
    try:
        while chunk := os.read(master, 4096):
            output += chunk
    except (BlockingIOError, OSError):
        pass
    echo_back = bool(termios.tcgetattr(slave)[3] & termios.ECHO)
    os.close(master)
    os.close(slave)
    problems = []
    if not sent:
        problems.append("no prompt")
    if b"tide pool" in output:
        problems.append("the password was shown")
    if process.returncode != expected:
        problems.append(f"exit status {process.returncode}, expected {expected}")
    if not echo_back:
        problems.append("the terminal was left without its echo")
    if problems:
        failed = True
        print(f"case {name}: {'; '.join(problems)}")
        print(output.decode(errors="replace"))
sys.exit(1 if failed else 0)
PYTHON
