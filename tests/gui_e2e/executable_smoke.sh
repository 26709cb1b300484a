#!/usr/bin/env bash
# The brindle executable as its own process against the fake_service
# program in demo mode: it reaches the login view (its log says so), ends on
# SIGTERM with exit code 0, and the sanitizers report nothing. Run on an X
# server of its own (run_on_xvfb.sh). Waits for conditions with generous
# limits only.
#
#   executable_smoke.sh <fake_service> <brindle> <lsan suppressions>
set -euo pipefail
FAKE_SERVICE=$1
BRINDLE=$2
export LSAN_OPTIONS="suppressions=$3${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/brindle-exe-smoke.XXXXXX")
SERVICE_PID=
PROGRAM_PID=
cleanup() {
  for pid in "$PROGRAM_PID" "$SERVICE_PID"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$WORK"/*.out "$WORK"/*.err "$WORK"/program/log.txt; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }
  done
  exit 1
}
# Waits (at most |limit| tenths of a second) for |pattern| in |file|.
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

# The program folder: the executable (its folder is found through
# /proc/self/exe) and data/ naming the service over TLS.
mkdir -p "$WORK/program/data"
ln "$BRINDLE" "$WORK/program/brindle" 2>/dev/null || cp "$BRINDLE" "$WORK/program/brindle"
printf '{"server_path": "%s", "ca_bundle": "%s"}\n' "$(value server_path)" "$(value ca_bundle)" \
  >"$WORK/program/data/ProviderConfig.json"
value config_json >"$WORK/program/data/config.json"

# A home of its own, the cache folder chosen already.
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/data XDG_CONFIG_HOME=$WORK/home/config
export XDG_STATE_HOME=$WORK/home/state XDG_CACHE_HOME=$WORK/home/cache
mkdir -p "$XDG_DATA_HOME/Driftframe" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
printf '{"profile_path": "%s"}\n' "$WORK/home/profile" >"$XDG_DATA_HOME/Driftframe/profile.json"

"$WORK/program/brindle" >"$WORK/program.out" 2>"$WORK/program.err" &
PROGRAM_PID=$!
for _ in $(seq 1 3000); do
  grep -q 'Login view painted' "$WORK/program/log.txt" 2>/dev/null && break
  kill -0 "$PROGRAM_PID" 2>/dev/null || break
  sleep 0.1
done
grep -q 'Login view painted' "$WORK/program/log.txt" 2>/dev/null ||
  fail "brindle did not reach the login view"
kill -TERM "$PROGRAM_PID"
status=0
wait "$PROGRAM_PID" || status=$?
PROGRAM_PID=
[ "$status" -eq 0 ] || fail "brindle exited with $status on SIGTERM"
grep -q 'Termination signal' "$WORK/program/log.txt" || fail "brindle did not close on the signal"
if grep -qE 'ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:' "$WORK/program.err"; then
  fail "a sanitizer report"
fi
echo "PASS"
