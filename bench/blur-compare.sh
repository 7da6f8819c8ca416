#!/usr/bin/env bash
# ぼかし side by side with ffmpeg's boxblur, the same kernel (two boxes per axis): one 1920x1080
# image under ぼかし 範囲 20 (boxes of 10) and 範囲 250 (boxes of 125, the running sums), keeping
# the size, against boxblur=10:2 and 125:2 on the same image. Prints frames per second, CPU
# seconds per frame and the ratio of each pair.
#
#   bash bench/blur-compare.sh [FRAMES] [WORKDIR]
#
# Both run on the same pinned cores (CORES, default 4-7) with the same number of threads (THREADS,
# default 4: LP_NUM_THREADS for the software rasterizer, ffmpeg -threads and -filter_threads),
# RUNS times each (default 3), with the machine's load before and after.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
FRAMES="${1:-150}"
WORK="${2:-$(mktemp -d)}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
BENCH="$TAVRIN2_BUILD/bin/bench_render"
if [ ! -x "$BENCH" ]; then
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi
LAST=$((FRAMES - 1))
CORES="${CORES:-4-7}"
THREADS="${THREADS:-4}"
RUNS="${RUNS:-3}"
PIN=(taskset -c "$CORES")

ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080" -frames:v 1 "$WORK/image.png"
for range in 20 250; do
  {
    printf '[project]\nversion=2002300\nfile=\ndisplay.scene=0\n'
    printf '[scene.0]\nscene=0\nname=Root\nvideo.width=1920\nvideo.height=1080\nvideo.rate=30\nvideo.scale=1\n'
    printf 'video.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n'
    printf '[0]\nlayer=0\nframe=0,%d\n[0.0]\neffect.name=画像ファイル\nファイル=%s\n' "$LAST" "$WORK/image.png"
    printf '[0.1]\neffect.name=ぼかし\n範囲=%d\nサイズ固定=1\n[0.2]\neffect.name=標準描画\n' "$range"
  } >"$WORK/blur$range.tvp2"
done

run() {
  local name=$1
  shift
  local TIMEFORMAT='%R %U %S' times i all=""
  for ((i = 1; i <= RUNS; i++)); do
    times=$({ time "${PIN[@]}" "$@" >/dev/null 2>&1; } 2>&1 | tail -1)
    all="$all $(awk -v n="$name" -v f="$FRAMES" -v t="$times" -v i="$i" 'BEGIN {
      split(t, c, " ");
      printf "%-16s run %d %8.2f frames/s %8.4f CPU s/frame (whole run %.2f s)\n", n, i, f / c[1], (c[2] + c[3]) / f, c[1] \
        > "/dev/stderr"; printf "%.4f", f / c[1] }')"
  done
  echo "$all" | tr ' ' '\n' | sed '/^$/d' | sort -g | awk -v n="$name" -v w="$WORK/$name.fps" '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
      printf "%-16s median %8.2f frames/s (min %.2f, max %.2f, %d runs)\n", n, m, v[1], v[NR], NR; print m > w }'
}
ratio() { awk -v a="$(cat "$WORK/$1.fps")" -v b="$(cat "$WORK/$2.fps")" -v n="$1" -v d="$2" 'BEGIN {
  printf "%s / %s: %.2f (time per frame of the peer / ours)\n", n, d, a / b }'; }

export XDG_CONFIG_HOME="$WORK/config" LP_NUM_THREADS="$THREADS"
echo "1920x1080, $FRAMES frames; files in $WORK"
echo "cores $CORES, $THREADS threads each, $RUNS runs; load before:$(uptime | sed 's/.*load average://')"
for range in 20 250; do
  box=$((range / 2))
  run "bokashi$range" "$BENCH" "$WORK/blur$range.tvp2" --frames "0-$LAST"
  run "boxblur$box" ffmpeg -v error -y -threads "$THREADS" -filter_threads "$THREADS" -loop 1 -framerate 30 \
    -i "$WORK/image.png" -frames:v "$FRAMES" -vf "format=gbrap,boxblur=$box:2:$box:2:$box:2" -f null -
  ratio "bokashi$range" "boxblur$box"
done
echo "load after:$(uptime | sed 's/.*load average://')"
