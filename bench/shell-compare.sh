#!/usr/bin/env bash
# The media explorer's listing of a folder of 20,000 files side by side with `ls -l` on the same
# folder, then the log window's cost and the object list's refresh:
#
#   bash bench/shell-compare.sh [WORKDIR]
#
# Both listings run on the same pinned cores (CORES, default 4-7), RUNS times each (default 3): the
# explorer's time until every file is a row of its model (each round a folder it has not seen, so it
# reads the disk) and the longest stall of its UI loop meanwhile; `ls -l` the median wall time over
# the same folders; the ratio is printed with the load before and after (the machine may be shared).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
WORK="${1:-$(mktemp -d)}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
CORES="${CORES:-4-7}"
RUNS="${RUNS:-3}"
BENCH="$TAVRIN2_BUILD/bin/bench_shell_panels"
if [ ! -x "$BENCH" ]; then
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi
export XDG_CONFIG_HOME="$WORK/config" SHELL_BENCH_DIR="$WORK" QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
PIN=(taskset -c "$CORES")
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"${PIN[@]}" "$BENCH" --benchmark_filter=ExplorerListing --benchmark_repetitions="$RUNS" \
  --benchmark_report_aggregates_only=true | tee "$WORK/explorer.txt"
times=()
for round in 0 1 2; do
  dir="$WORK/tavrin2-explorer-bench-20000-$round"
  for ((i = 0; i < RUNS; ++i)); do
    sync
    start=$(date +%s%N)
    "${PIN[@]}" ls -l "$dir" >/dev/null
    times+=($(( ($(date +%s%N) - start) / 1000 )))
  done
done
ls_us=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
ours_ms=$(awk '/ExplorerListing.*_median/ {print $2; exit}' "$WORK/explorer.txt")
echo "explorer listing median: ${ours_ms} ms; ls -l median: $((ls_us / 1000)).$(( (ls_us % 1000) / 100 )) ms"
awk -v a="$ours_ms" -v b="$ls_us" 'BEGIN {printf "ratio explorer / ls -l: %.2f (goal <= 2)\n", a / (b / 1000)}'
"${PIN[@]}" "$BENCH" --benchmark_filter='LogLines|ObjectListCursorMove'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
