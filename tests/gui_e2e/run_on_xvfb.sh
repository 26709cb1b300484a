#!/usr/bin/env bash
# Runs a command on an X server of its own: Xvfb picks a free display number
# itself (-displayfd), so parallel tests never share or race for one. The
# command gets DISPLAY and the xcb platform; the server is stopped after it.
# BRINDLE_XVFB_SCREEN sets the screen (WIDTHxHEIGHTxDEPTH, 1280x800x24 by
# default).
#
# The server is kept as it is when its last client leaves (-noreset), as a
# desktop's is: a lone X server otherwise starts itself over then (about
# 0.1 s of its CPU: the keyboard map compiled again by a program it runs,
# its extensions loaded again), and a program started right after waits
# for that.
#
#   run_on_xvfb.sh <command> [args...]
set -u
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brindle-xvfb.XXXXXX")
XVFB_PID=
cleanup() {
  if [ -n "$XVFB_PID" ]; then
    kill -TERM "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
SCREEN=${BRINDLE_XVFB_SCREEN:-1280x800x24}
if ! [[ "$SCREEN" =~ ^[0-9]+x[0-9]+x[0-9]+$ ]]; then
  echo "BRINDLE_XVFB_SCREEN must be WIDTHxHEIGHTxDEPTH: $SCREEN" >&2
  exit 1
fi
Xvfb -displayfd 3 -screen 0 "$SCREEN" -nolisten tcp -noreset \
  3>"$WORK/display" 2>"$WORK/xvfb.err" &
XVFB_PID=$!
# The server writes its display number once it accepts clients.
for _ in $(seq 1 600); do
  grep -q '^[0-9][0-9]*$' "$WORK/display" 2>/dev/null && break
  kill -0 "$XVFB_PID" 2>/dev/null || break
  sleep 0.1
done
DISPLAY_NUMBER=$(head -n 1 "$WORK/display" 2>/dev/null)
if ! [[ "$DISPLAY_NUMBER" =~ ^[0-9]+$ ]]; then
  echo "Xvfb did not start:" >&2
  cat "$WORK/xvfb.err" >&2
  exit 1
fi
export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb
"$@"
