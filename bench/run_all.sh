#!/usr/bin/env bash
# Runs every benchmark of a Release tree one after another and writes one
# table of their figures: each figure beside its reference, ratio and goal,
# with the load average it was taken under.
#
#   bench/run_all.sh [build dir] [output dir]
#
# build dir: a Release tree without sanitizers (default build/release);
# output dir: where each benchmark's whole output and the table go (default
# <build dir>/bench-results). The GUI benchmarks that compare with X run a
# second time on an Xvfb of their own (tests/gui_e2e/run_on_xvfb.sh).
# BRINDLE_BENCH_PHOTOS and BRINDLE_BENCH_PAIRS pass through to the
# benchmarks that read them; BENCH_ONLY="transport image" runs only those.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/release}" && pwd) || exit 2
OUT=${2:-$BUILD/bench-results}
mkdir -p "$OUT"
TABLE="$OUT/table.txt"
XVFB="$ROOT/tests/gui_e2e/run_on_xvfb.sh"

if grep -q 'CMAKE_BUILD_TYPE:STRING=Release' "$BUILD/CMakeCache.txt" 2>/dev/null &&
   ! grep -q 'BRINDLE_SANITIZE:STRING=.\+' "$BUILD/CMakeCache.txt"; then
  :
else
  echo "warning: $BUILD is not a Release tree without sanitizers; the figures mean little" >&2
fi

# name, platform (plain, offscreen or xcb), program relative to the tree.
RUNS=(
  "transport plain bench/transport/transport_benchmark"
  "upload plain bench/upload/upload_benchmark"
  "image plain bench/image/image_benchmark"
  "cache plain bench/cache/cache_benchmark"
  "thumbnails offscreen bench/thumbnails/thumbnail_benchmark"
  "gui_photo_list offscreen bench/gui_photo_list/gui_photo_list_benchmark"
  "gui_photo_list xcb bench/gui_photo_list/gui_photo_list_benchmark"
  "gui_list offscreen bench/gui_list/gui_list_benchmark"
  "gui_scroll offscreen bench/gui_scroll/gui_scroll_benchmark"
  "gui_models offscreen bench/gui_models/gui_models_benchmark"
  "gui_window offscreen bench/gui_window/gui_window_benchmark"
  "gui_tasks offscreen bench/gui_tasks/gui_tasks_benchmark"
  "gui_tasks xcb bench/gui_tasks/gui_tasks_benchmark"
  "gui_photo offscreen bench/gui_photo/gui_photo_benchmark"
  "qt_pump offscreen bench/gui_data/qt_pump_benchmark"
  "gui_e2e xcb bench/gui_e2e/gui_e2e_benchmark"
)

{
  echo "Benchmarks of $BUILD"
  echo "machine: $(nproc) cores; $(date -u '+%Y-%m-%d %H:%M UTC'); load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
} >"$TABLE"

failed=0
for run in "${RUNS[@]}"; do
  read -r name platform program <<<"$run"
  if [ -n "${BENCH_ONLY:-}" ] && ! [[ " $BENCH_ONLY " == *" $name "* ]]; then
    continue
  fi
  log="$OUT/$name-$platform.log"
  if [ ! -x "$BUILD/$program" ]; then
    printf '%-16s %-9s not built (%s)\n' "$name" "$platform" "$program" >>"$TABLE"
    continue
  fi
  echo "== $name ($platform)" >&2
  start=$(date +%s)
  case "$platform" in
    plain) "$BUILD/$program" >"$log" 2>&1 ;;
    offscreen) QT_QPA_PLATFORM=offscreen "$BUILD/$program" >"$log" 2>&1 ;;
    xcb) bash "$XVFB" "$BUILD/$program" >"$log" 2>&1 ;;
  esac
  rc=$?
  [ "$rc" -eq 0 ] || failed=1
  {
    printf '%s (%s): exit %d, %d s, load average after: %s\n' "$name" "$platform" "$rc" \
      "$(($(date +%s) - start))" "$(cut -d' ' -f1-3 /proc/loadavg)"
    # The figures: "figure:" lines, else the lines that name a goal or a ratio.
    if grep -q '^figure:' "$log"; then
      grep '^figure:' "$log" | sed 's/^figure: /  /'
    else
      grep -iE 'goal|ratio' "$log" | grep -v '^-' | sed 's/^ */  /'
    fi
    echo
  } >>"$TABLE"
done

cat "$TABLE"
echo "(each benchmark's whole output: $OUT/*.log)"
exit "$failed"
