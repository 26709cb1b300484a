#!/bin/sh
# Formats our own C++ sources with the repository's .clang-format.
#
#   scripts/format.sh            format the tree in place
#   scripts/format.sh --check    list the files that would change; exit 1 if any
#
# Only files tracked by git under base, core, brindle, tests, bench and tools
# are touched: build trees, generated headers (written into the build tree)
# and data files never are. Everything that keeps the result compiling lives
# in .clang-format or in the sources themselves (clang-format off/on guards,
# include blocks), so the script can be run again on any later tree and a
# second run changes nothing.
set -eu

cd "$(dirname "$0")/.."

CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$CLANG_FORMAT" >/dev/null 2>&1; then
  echo "format.sh: $CLANG_FORMAT not found (apt-get install clang-format-14)" >&2
  exit 2
fi
case "$("$CLANG_FORMAT" --version)" in
  *"version 14."*) ;;
  *) echo "format.sh: $CLANG_FORMAT is not clang-format 14; its output would differ" >&2
     exit 2 ;;
esac

list_sources() {
  git ls-files -z -- base core brindle tests bench tools |
    grep -zE '\.(h|hh|hpp|c|cc|cpp|cxx)$' || true
}

if [ "${1:-}" = "--check" ]; then
  # Prints each file whose formatted form differs from what is on disk.
  list_sources | xargs -0 -r -n 50 sh -c '
    for f; do
      "$0" --style=file "$f" | cmp -s - "$f" || echo "$f"
    done' "$CLANG_FORMAT" >"${TMPDIR:-/tmp}/format-check.$$"
  cat "${TMPDIR:-/tmp}/format-check.$$"
  if [ -s "${TMPDIR:-/tmp}/format-check.$$" ]; then status=1; else status=0; fi
  rm -f "${TMPDIR:-/tmp}/format-check.$$"
  exit "$status"
fi

list_sources | xargs -0 -r -n 50 "$CLANG_FORMAT" -i --style=file
