#!/usr/bin/env bash
# Deep scene nesting through bench_render: scene 0 holds a scene object of scene 1, which holds
# one of scene 2, and so on DEPTH (default 1000) deep; the last scene draws a circle. Every scene
# is WIDTHxHEIGHT (default 1920x1080) at 30 fps, 10 frames long. Prints the time, the CPU seconds
# per frame and the peak resident memory of FRAMES frames (default 3).
#
#   bash bench/nested-scenes.sh [DEPTH] [FRAMES] [WORKDIR]
#
# The program runs with THREADS threads for the software rasterizer (default 4).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
DEPTH="${1:-1000}"
FRAMES="${2:-3}"
WORK="${3:-$(mktemp -d)}"
WIDTH="${WIDTH:-1920}"
HEIGHT="${HEIGHT:-1080}"
THREADS="${THREADS:-4}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
BENCH="$TAVRIN2_BUILD/bin/bench_render"
if [ ! -x "$BENCH" ]; then
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi

{
  printf '[project]\nversion=2002300\nfile=\ndisplay.scene=0\n'
  for s in $(seq 0 $((DEPTH - 1))); do
    printf '[scene.%d]\nscene=%d\nname=S%d\nvideo.width=%d\nvideo.height=%d\nvideo.rate=30\nvideo.scale=1\n' \
      "$s" "$s" "$s" "$WIDTH" "$HEIGHT"
    printf 'video.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n'
  done
  for s in $(seq 0 $((DEPTH - 1))); do
    printf '[%d]\nlayer=0\nscene=%d\nframe=0,9\n' "$s" "$s"
    if [ "$s" -lt $((DEPTH - 1)) ]; then
      printf '[%d.0]\neffect.name=シーン\nシーン=%d\n[%d.1]\neffect.name=標準描画\n' "$s" $((s + 1)) "$s"
    else
      printf '[%d.0]\neffect.name=図形\nサイズ=200\n[%d.1]\neffect.name=標準描画\n' "$s" "$s"
    fi
  done
} >"$WORK/nested.tvp2"

echo "nested scenes: $DEPTH deep, ${WIDTH}x$HEIGHT, $FRAMES frames, $THREADS rasterizer threads"
QT_QPA_PLATFORM=offscreen EGL_PLATFORM=surfaceless LP_NUM_THREADS="$THREADS" XDG_CONFIG_HOME="$WORK/config" \
  "$BENCH" "$WORK/nested.tvp2" --frames "0-$((FRAMES - 1))" | grep -E "^(time|cpu per frame|peak rss)" | tr "\n" " "
echo
