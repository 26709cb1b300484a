#!/usr/bin/env bash
# Writes every case of hostile_image_probe and imports each in a process of
# its own, printing its CPU seconds (user + system) and peak resident memory
# (CPU time and peak memory rather than wall time: they hold on a busy
# machine). Use a Release tree without sanitizers.
# Usage: run_hostile_probe.sh PROBE [work dir] [case...]
set -euo pipefail
PROBE=${1:?usage: run_hostile_probe.sh PROBE [work dir] [case...]}
DIR=${2:-$(mktemp -d)}
shift $(( $# > 2 ? 2 : $# ))
CASES=("$@")
if [ ${#CASES[@]} -eq 0 ]; then
  read -r -a CASES <<<"$("$PROBE" 2>&1 | sed -n 's/^cases: *//p')"
fi
mkdir -p "$DIR"
printf '%-28s %8s %9s  %s\n' case cpu_s peak_mb outcome
for name in "${CASES[@]}"; do
  file="$DIR/$name.img"
  [ -s "$file" ] || "$PROBE" write "$name" "$file" >/dev/null
  /usr/bin/time -f '%U %S %M' "$PROBE" import "$file" >"$DIR/$name.out" 2>"$DIR/$name.err" || true
  # time writes its figures as the last line of the process's error output.
  read -r user sys peak <<<"$(tail -n 1 "$DIR/$name.err")"
  outcome=$(head -n 1 "$DIR/$name.out")
  if grep -q 'terminated by signal' "$DIR/$name.err"; then
    outcome="crashed: $(grep -m1 -E 'double free|corruption|AddressSanitizer|terminated by signal' \
      "$DIR/$name.err")"
  fi
  printf '%-28s %8.2f %9.0f  %s\n' "$name" "$(echo "$user + $sys" | bc)" \
    "$(echo "$peak / 1024" | bc)" "$outcome"
done
