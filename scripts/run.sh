#!/usr/bin/env bash
# Builds Brindle (Release, build/release) and runs it against the local demo
# service: the fake cloud service of tests/fake_service/ in demo mode, with a
# demo user, albums, contacts and news. The program keeps its data under
# build/demo-home, so the demo never touches the user's own folders.
#
#   bash scripts/run.sh
#
# Needs a graphical session: without $DISPLAY and $WAYLAND_DISPLAY it says so
# and exits with 2, starting nothing.
#
# For the script's tests (not needed by hand):
#   BRINDLE_RUN_SKIP_BUILD=1   use what is built, install and build nothing
#   BRINDLE_RUN_BUILD_DIR      the build tree (default build/release)
#   BRINDLE_RUN_PROGRAM_DIR    the program's folder (default <build>/brindle)
#   BRINDLE_RUN_FAKE_SERVICE   the fake service program
#   BRINDLE_RUN_DEMO_HOME      the demo data home (default build/demo-home)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Brindle needs a graphical session, and there is none here (DISPLAY and" \
       "WAYLAND_DISPLAY are empty). Run this from a desktop session." >&2
  exit 2
fi

BUILD_DIR=${BRINDLE_RUN_BUILD_DIR:-$ROOT/build/release}
if [ -z "${BRINDLE_RUN_SKIP_BUILD:-}" ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLE_BUILD_BENCH=OFF \
    >/dev/null
  cmake --build "$BUILD_DIR" --target brindle CrashReport brindle_setup fake_service
fi

PROGRAM_DIR=${BRINDLE_RUN_PROGRAM_DIR:-$BUILD_DIR/brindle}
PROGRAM=$PROGRAM_DIR/brindle
FAKE_SERVICE=${BRINDLE_RUN_FAKE_SERVICE:-$BUILD_DIR/tests/fake_service/fake_service}
DEMO_HOME=${BRINDLE_RUN_DEMO_HOME:-$ROOT/build/demo-home}
for required in "$PROGRAM" "$FAKE_SERVICE"; do
  if [ ! -x "$required" ]; then
    echo "Missing $required: the build did not make it." >&2
    exit 1
  fi
done

mkdir -p "$DEMO_HOME/data" "$DEMO_HOME/config" "$DEMO_HOME/state" "$DEMO_HOME/cache" \
         "$PROGRAM_DIR/data"
SERVICE_OUT=$DEMO_HOME/fake_service.out
: >"$SERVICE_OUT"
"$FAKE_SERVICE" --demo >"$SERVICE_OUT" 2>"$DEMO_HOME/fake_service.log" &
SERVICE_PID=$!
stop_service() {
  if kill -0 "$SERVICE_PID" 2>/dev/null; then
    kill -TERM "$SERVICE_PID" 2>/dev/null || true
    wait "$SERVICE_PID" 2>/dev/null || true
  fi
}
trap stop_service EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The service prints its address and the demo login, then "ready".
for _ in $(seq 1 600); do
  grep -q '^ready$' "$SERVICE_OUT" && break
  if ! kill -0 "$SERVICE_PID" 2>/dev/null; then
    echo "The demo service did not start; see $DEMO_HOME/fake_service.log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q '^ready$' "$SERVICE_OUT"; then
  echo "The demo service did not get ready; see $DEMO_HOME/fake_service.log" >&2
  exit 1
fi
value() { sed -n "s/^$1=//p" "$SERVICE_OUT" | head -n 1; }
SERVER_PATH=$(value server_path)
CA_BUNDLE=$(value ca_bundle)

printf '{"server_path": "%s", "ca_bundle": "%s"}\n' "$SERVER_PATH" "$CA_BUNDLE" \
  >"$PROGRAM_DIR/data/ProviderConfig.json"
value config_json >"$PROGRAM_DIR/data/config.json"

# The demo keeps its photo cache under the demo home: no first-run question
# for the cache folder.
PROFILE=$DEMO_HOME/data/Driftframe/profile.json
if [ ! -f "$PROFILE" ]; then
  mkdir -p "$(dirname "$PROFILE")" "$DEMO_HOME/profile"
  printf '{"profile_path": "%s"}\n' "$DEMO_HOME/profile" >"$PROFILE"
fi

echo "Demo service at $SERVER_PATH"
echo "Sign in with:  $(value demo_login)  /  $(value demo_password)"

status=0
XDG_DATA_HOME=$DEMO_HOME/data XDG_CONFIG_HOME=$DEMO_HOME/config \
XDG_STATE_HOME=$DEMO_HOME/state XDG_CACHE_HOME=$DEMO_HOME/cache \
  "$PROGRAM" || status=$?
exit "$status"
