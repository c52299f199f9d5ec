#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a desktop sees: exactly
# the expected files, a desktop entry without hints, a Debian copyright file, metainfo
# whose newest release is the program's version, and the installed program answering
# --version and `export --help`, and drawing its window, with the build folder hidden
# from it.
# Usage: install_test.sh BUILD_DIR EXPECTED_FILES BINDIR DATADIR APP_ID
set -euo pipefail
build=$1 expected=$2 bindir=$3 datadir=$4 app_id=$5
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

DESTDIR="$dest/root" cmake --install "$build" > "$dest/install.log"
root="$dest/root"

diff -u <(sort "$expected") <(cd "$root" && find . ! -type d | sed 's|^\.||' | sort) ||
  fail "the installed files differ from $expected (- expected, + installed)"

# Hints too: two main categories, for one, put the entry twice into some menus.
validation=$(desktop-file-validate "$root$datadir/applications/$app_id.desktop" 2>&1) && [ -z "$validation" ] ||
  fail "desktop-file-validate: $validation"
metainfo="$root$datadir/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net "$metainfo"

# A machine-readable Debian copyright file: the format line first, each Files paragraph
# with its Copyright and License, and each licence it names written out on its own.
copyright="$root$datadir/doc/larkvault/copyright"
problems=$(awk '
  BEGIN { RS = ""; FS = "\n" }
  NR == 1 && $1 != "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" {
    print "the first line is not the format line" }
  NR == 1 { next }
  {
    files = copyright = text = 0; license = ""
    for (i = 1; i <= NF; i++) {
      if ($i ~ /^Files:/) files = 1
      else if ($i ~ /^Copyright:/) copyright = 1
      else if ($i ~ /^License:/) { license = $i; sub(/^License: */, "", license) }
      else if ($i ~ /^ /) text = 1
    }
    if (files && (!copyright || license == "")) print "paragraph " NR " lacks Copyright or License"
    else if (files) used[license] = 1
    else if (license != "" && text) written[license] = 1
    else print "paragraph " NR " is neither files nor a licence text"
  }
  END { for (name in used) if (!(name in written)) print "the licence " name " is not written out" }
' "$copyright")
[ -z "$problems" ] || fail "$copyright: $problems"

# Runs the installed program in a mount namespace where the build folder is empty,
# from the root folder, with the home and data folders of the test.
hidden() {
  env -u LVT_DEMO_DB timeout 120 unshare --mount --map-root-user env HOME="$dest/home" XDG_DATA_HOME="$dest/home/data" \
    XDG_STATE_HOME="$dest/home/state" XDG_RUNTIME_DIR="$dest/home" QT_QPA_PLATFORM=offscreen \
    sh -c 'mount -t tmpfs none "$0" && cd / && exec "$@"' "$(realpath "$build")" "$@"
}
mkdir -p "$dest/home"
chmod 700 "$dest/home"
larkvault="$root$bindir/larkvault"

version=$(hidden "$larkvault" --version)
[[ $version =~ ^Larkvault\ ([0-9.]+)\ \(build\ [0-9]+\)$ ]] || fail "--version printed \"$version\""
grep -q "<release version=\"${BASH_REMATCH[1]}\"" "$metainfo" ||
  fail "the metainfo has no release ${BASH_REMATCH[1]}"
[ "$(grep -o '<release version="[^"]*"' "$metainfo" | head -1)" = "<release version=\"${BASH_REMATCH[1]}\"" ] ||
  fail "the metainfo's newest release is not ${BASH_REMATCH[1]}"

hidden "$larkvault" export --help > "$dest/export-help.txt"
grep -q -- '--out-dir DIR' "$dest/export-help.txt" || fail "export --help lists no --out-dir"

hidden "$larkvault" --quit-after-first-frame ||
  fail "the installed program did not draw its first frame"
