#!/usr/bin/env bash
# Shared by the side-by-side scripts that time whole runs: sourced after PIN, RUNS, FRAMES and WORK
# are set.
# run NAME COMMAND...: runs the command RUNS times on the pinned cores, prints the median wall time
# (and per frame), keeps it in $WORK/NAME.s.
# ratio A B: the time of A over the time of B.
run() {
  local name=$1
  shift
  local TIMEFORMAT='%R' t i all=""
  for ((i = 1; i <= RUNS; i++)); do
    t=$({ time "${PIN[@]}" "$@" >/dev/null 2>&1; } 2>&1 | tail -1)
    all="$all $t"
  done
  echo "$all" | tr ' ' '\n' | sed '/^$/d' | sort -g | awk -v n="$name" -v f="$FRAMES" -v w="$WORK/$name.s" '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
      printf "%-16s median %7.2f s for %d frames, %6.1f ms/frame (min %.2f, max %.2f)\n", n, m, f, 1000 * m / f, v[1], v[NR];
      print m > w }'
}
ratio() { awk -v a="$(cat "$WORK/$1.s")" -v b="$(cat "$WORK/$2.s")" -v n="$1" -v d="$2" 'BEGIN {
  printf "%s / %s (time): %.2f\n", n, d, a / b }'; }
