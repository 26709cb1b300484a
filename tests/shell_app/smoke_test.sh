#!/usr/bin/env bash
# The whole program against the demo service: the service in demo mode, then
#  1. the program with its autopilot: logs in with the demo login, reaches the
#     signed-in state, opens <album> when one is named, saves a screenshot and
#     ends by SIGTERM with exit 0;
#  2. the brindle executable itself: shows its main window and ends by
#     SIGTERM with exit 0.
# Under Xvfb when xvfb-run is there (unless BRINDLE_SMOKE_OFFSCREEN=1), else
# on Qt's offscreen platform. Waits for conditions with generous limits only.
#
#   smoke_test.sh <fake_service> <smoke program> <brindle> <artefact dir> <lsan suppressions> [<album>]
set -euo pipefail
FAKE_SERVICE=$1
SMOKE_PROGRAM=$2
BRINDLE=$3
ARTEFACTS=$4
export LSAN_OPTIONS="suppressions=$5${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
ALBUM=${6:-}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/brindle-smoke.XXXXXX")
SERVICE_PID=
cleanup() {
  if [ -n "$SERVICE_PID" ] && kill -0 "$SERVICE_PID" 2>/dev/null; then
    kill -TERM "$SERVICE_PID" 2>/dev/null || true
    wait "$SERVICE_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$WORK"/*.out "$WORK"/*.err; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }
  done
  exit 1
}

# Waits (at most |limit| tenths of a second) for a line matching |pattern| in |file|.
wait_for_line() {
  local pattern=$1 file=$2 limit=$3
  for _ in $(seq 1 "$limit"); do
    grep -q "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

"$FAKE_SERVICE" --demo >"$WORK/service.out" 2>"$WORK/service.err" &
SERVICE_PID=$!
wait_for_line '^ready$' "$WORK/service.out" 1200 || fail "the demo service did not get ready"
value() { sed -n "s/^$1=//p" "$WORK/service.out" | head -n 1; }

# A program folder: the executable (linked or copied: its folder is found
# through /proc/self/exe) and data/ with the service's address.
make_program_folder() {
  local folder=$1 program=$2
  mkdir -p "$folder/data"
  ln "$program" "$folder/" 2>/dev/null || cp "$program" "$folder/"
  printf '{"server_path": "%s", "ca_bundle": "%s"}\n' "$(value server_path)" "$(value ca_bundle)" \
    >"$folder/data/ProviderConfig.json"
  value config_json >"$folder/data/config.json"
}
make_program_folder "$WORK/smoke" "$SMOKE_PROGRAM"
make_program_folder "$WORK/brindle" "$BRINDLE"

# A data home of the test's own; the cache folder is chosen already.
export XDG_DATA_HOME=$WORK/home/data XDG_CONFIG_HOME=$WORK/home/config
export XDG_STATE_HOME=$WORK/home/state XDG_CACHE_HOME=$WORK/home/cache
mkdir -p "$XDG_DATA_HOME/Driftframe" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
printf '{"profile_path": "%s"}\n' "$WORK/home/profile" >"$XDG_DATA_HOME/Driftframe/profile.json"

if [ "${BRINDLE_SMOKE_OFFSCREEN:-}" != 1 ] && command -v xvfb-run >/dev/null; then
  RUNNER=(xvfb-run -a -s "-screen 0 1280x800x24")
else
  export QT_QPA_PLATFORM=offscreen
  RUNNER=()
fi
mkdir -p "$ARTEFACTS"
SCREENSHOT=$ARTEFACTS/signed-in.png
rm -f "$SCREENSHOT"

# 1. Signed in, then SIGTERM.
status=0
timeout 600 "${RUNNER[@]}" "$WORK/smoke/$(basename "$SMOKE_PROGRAM")" \
  "$(value demo_login)" "$(value demo_password)" "$SCREENSHOT" ${ALBUM:+"$ALBUM"} \
  >"$WORK/smoke.out" 2>"$WORK/smoke.err" || status=$?
[ "$status" -eq 0 ] || fail "the program with the autopilot exited with $status"
grep -q '^signed-in user=' "$WORK/smoke.out" || fail "the program did not reach the signed-in state"
if [ -n "$ALBUM" ]; then
  grep -q '^album-opened photos=[1-9]' "$WORK/smoke.out" || fail "the album $ALBUM did not open"
fi
grep -q '^exited$' "$WORK/smoke.out" || fail "the program did not return from its shut-down"
[ -s "$SCREENSHOT" ] || fail "no screenshot"

# 2. The executable itself: main window shown, then SIGTERM.
cat >"$WORK/run_brindle.sh" <<INNER
"$WORK/brindle/brindle" >"$WORK/brindle.out" 2>"$WORK/brindle.err" &
pid=\$!
for _ in \$(seq 1 3000); do
  grep -q 'Main window shown' "$WORK/brindle/log.txt" 2>/dev/null && break
  kill -0 \$pid 2>/dev/null || break
  sleep 0.1
done
grep -q 'Main window shown' "$WORK/brindle/log.txt" || echo "no-main-window"
kill -TERM \$pid
status=0
wait \$pid || status=\$?
echo "brindle-exit=\$status"
INNER
timeout 600 "${RUNNER[@]}" bash "$WORK/run_brindle.sh" >"$WORK/run_brindle.out" 2>&1 || true
grep -q 'no-main-window' "$WORK/run_brindle.out" && fail "brindle did not show its main window"
grep -q '^brindle-exit=0$' "$WORK/run_brindle.out" || fail "brindle did not exit with 0 on SIGTERM"
grep -q 'Termination signal' "$WORK/brindle/log.txt" || fail "brindle did not close on the signal"
echo "PASS"
