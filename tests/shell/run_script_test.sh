#!/usr/bin/env bash
# scripts/run.sh: without a display it starts nothing and exits 2; with one
# it starts the demo service, writes the program's settings, runs the
# program with the demo data home and stops the service afterwards.
#   run_script_test.sh SOURCE_DIR FAKE_SERVICE
set -uo pipefail
SOURCE_DIR=$1
FAKE_SERVICE=$2
TEMP=$(mktemp -d)
trap 'rm -rf "$TEMP"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# A fake service stand-in that notes being started.
cat >"$TEMP/marking_service" <<MARK
#!/usr/bin/env bash
touch "$TEMP/service-started"
exec "$FAKE_SERVICE" "\$@"
MARK
chmod +x "$TEMP/marking_service"

# A program stand-in: records its settings and environment and asks the
# service for an update check.
mkdir -p "$TEMP/program"
cat >"$TEMP/program/brindle" <<'PROGRAM'
#!/usr/bin/env bash
here=$(dirname "$0")
record=$here/../program-record
{
  echo "provider=$(cat "$here/data/ProviderConfig.json")"
  echo "config=$(cat "$here/data/config.json")"
  echo "data_home=$XDG_DATA_HOME"
  echo "state_home=$XDG_STATE_HOME"
  server=$(sed -n 's/.*"server_path": "\([^"]*\)".*/\1/p' "$here/data/ProviderConfig.json")
  echo "server=$server"
  echo "check=$(curl -s -o /dev/null -w '%{http_code}' "http://${server}update?version=0.7.9.0")"
} >"$record"
exit 7
PROGRAM
chmod +x "$TEMP/program/brindle"

run() {
  BRINDLE_RUN_SKIP_BUILD=1 BRINDLE_RUN_PROGRAM_DIR="$TEMP/program" \
  BRINDLE_RUN_FAKE_SERVICE="$TEMP/marking_service" BRINDLE_RUN_DEMO_HOME="$TEMP/home" \
    "$@" bash "$SOURCE_DIR/scripts/run.sh"
}

# No display: a plain message, exit 2, nothing started.
output=$(run env -u DISPLAY -u WAYLAND_DISPLAY 2>&1)
status=$?
[ "$status" -eq 2 ] || fail "no display: exit $status, not 2"
echo "$output" | grep -q "DISPLAY" || fail "no display: message was: $output"
[ ! -e "$TEMP/service-started" ] || fail "no display: the service was started"
[ ! -e "$TEMP/program-record" ] || fail "no display: the program was started"

# A display: the service runs while the program does, and not after it.
output=$(run env DISPLAY=:99 WAYLAND_DISPLAY= 2>&1)
status=$?
[ "$status" -eq 7 ] || fail "the program's exit code 7 was not passed on ($status): $output"
echo "$output" | grep -q "demo@brindle.test" || fail "no demo login printed: $output"
[ -e "$TEMP/service-started" ] || fail "the service was not started"
record=$(cat "$TEMP/program-record")
echo "$record" | grep -q '^check=200$' || fail "the service did not answer the program: $record"
echo "$record" | grep -q "^data_home=$TEMP/home/data$" || fail "wrong data home: $record"
echo "$record" | grep -q "^state_home=$TEMP/home/state$" || fail "wrong state home: $record"
echo "$record" | grep -q '"ca_bundle": "/' || fail "no CA bundle in the settings: $record"
echo "$record" | grep -Eq '"register_url": ?"http://127.0.0.1:' || fail "no pages: $record"
server=$(echo "$record" | sed -n 's/^server=//p')
if curl -s -o /dev/null --max-time 10 "http://${server}update?version=0.7.9.0"; then
  fail "the service still answers after the script ended"
fi
echo "run.sh tests passed"
