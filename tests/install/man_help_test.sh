#!/usr/bin/env bash
# The man pages and --help describe the same options: those of the OPTIONS section of
# larkvault(1) and of larkvault-export(1), against the "Options" sections of
# `larkvault --help` and `larkvault export --help`; and those help texts use no term
# that neither a usage line shows nor an option takes as its value.
# Usage: man_help_test.sh LARKVAULT MAN_DIR
set -euo pipefail
larkvault=$1 mandir=$2
failed=0

# The options named at the start of the entries of a section: man renders an entry
# 7 columns in, --help 2 columns in; the descriptions are further in.
options() { # TEXT_FILE FIRST_LINE_PATTERN INDENT
  awk -v start="$2" -v indent="$3" '
    $0 ~ start { inside = 1; next }
    inside && /^[^ ]/ { exit }
    inside && substr($0, 1, indent + 1) == sprintf("%" indent "s-", "") { print }
  ' "$1" | grep -oE -- '(^|[ ,])--?[a-z][-a-z]*' | tr -d ' ,' | sort
}

compare() { # WHAT MAN_PAGE HELP_FILE HELP_SECTION
  MANWIDTH=200 man -l "$mandir/$2.1.gz" > "$work/$2.txt"
  if ! diff -u <(options "$work/$2.txt" '^OPTIONS$' 7) <(options "$3" "^$4:\$" 2) > "$work/diff"; then
    echo "man_help_test: $1 differs from $2(1) (- man page, + help):" >&2
    cat "$work/diff" >&2
    failed=1
  fi
  [ -n "$(options "$3" "^$4:\$" 2)" ] || { echo "man_help_test: $1 lists no options" >&2; failed=1; }
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$larkvault" --help > "$work/help.txt"
"$larkvault" export --help > "$work/export-help.txt"
compare "larkvault --help" larkvault "$work/help.txt" Options
compare "larkvault --help" larkvault-export "$work/help.txt" "Options of larkvault export"
compare "larkvault export --help" larkvault-export "$work/export-help.txt" Options

# The terms a help text uses are those of its usage lines: a placeholder on an entry or
# note of an options section is an option's value (right after the option) or is shown
# in a usage line.
terms() { grep -oE '[A-Z][A-Z0-9_/]*[A-Z0-9]' | sort -u; }
usage_lines() { awk 'NR == 1 || /^ / { print; next } { exit }' "$1"; }
options_lines() { awk '/^Options/ { inside = 1; next } /^[^ ]/ { inside = 0 } inside && /^  [^ ]/' "$1"; }
for help in "$work/help.txt" "$work/export-help.txt"; do
  values=$(options_lines "$help" | grep -oE -- '-[-a-z]+ [A-Z][A-Z0-9_/]*[A-Z0-9]' | cut -d' ' -f2 | sort -u)
  unexplained=$(comm -23 <(options_lines "$help" | terms) <( (echo "$values"; usage_lines "$help" | terms) | sort -u))
  [ -z "$unexplained" ] ||
    { echo "man_help_test: $(basename "$help") uses terms no usage line shows: $unexplained" >&2; failed=1; }
done
# Each placeholder of the export usage lines is the value of an option it describes.
unexplained=$(comm -23 <(usage_lines "$work/export-help.txt" | terms) \
  <(options_lines "$work/export-help.txt" | grep -- '^  -' | terms))
[ -z "$unexplained" ] ||
  { echo "man_help_test: export's usage names terms no option has: $unexplained" >&2; failed=1; }
exit $failed
