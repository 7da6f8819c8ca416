#!/usr/bin/env bash
# Particles through bench_render: a 1920x1080, 30 fps scene of one 図形 object (a 32-pixel figure)
# with パーティクル出力 emitting 200 particles a second that live 5 seconds, spread all round at
# 150 pixels a second: from frame 150 on about 1,000 particles are alive in every frame. Renders
# FRAMES frames from frame 150 and prints frames per second and CPU seconds per frame for each of
# RUNS runs (default 3).
#
#   bash bench/particles.sh [FRAMES] [WORKDIR]
#
# The program runs on CORES (default 4-7) with THREADS threads for the software rasterizer
# (default 4).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
FRAMES="${1:-90}"
WORK="${2:-$(mktemp -d)}"
CORES="${CORES:-4-7}"
THREADS="${THREADS:-4}"
RUNS="${RUNS:-3}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
BENCH="$TAVRIN2_BUILD/bin/bench_render"
if [ ! -x "$BENCH" ]; then
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi

first=150
last=$((first + FRAMES - 1))
{
  printf '[project]\nversion=2002300\nfile=\ndisplay.scene=0\n'
  printf '[scene.0]\nscene=0\nname=Root\nvideo.width=1920\nvideo.height=1080\nvideo.rate=30\nvideo.scale=1\n'
  printf 'video.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n'
  printf '[0]\nlayer=0\nframe=0,%d\n' "$last"
  printf '[0.0]\neffect.name=図形\nサイズ=32\n'
  printf '[0.1]\neffect.name=パーティクル出力\n出力頻度=200.0\n出力速度=150.0\n拡散角度=360.00\n生存時間=5.0\n'
} >"$WORK/particles.tvp2"

echo "particles: about 1000 alive, $FRAMES frames, cores $CORES, $THREADS rasterizer threads; load $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq 1 "$RUNS"); do
  QT_QPA_PLATFORM=offscreen EGL_PLATFORM=surfaceless LP_NUM_THREADS="$THREADS" XDG_CONFIG_HOME="$WORK/config" \
    taskset -c "$CORES" "$BENCH" "$WORK/particles.tvp2" --frames "$first-$last" | grep -E "^(fps|cpu per frame)" | tr "\n" " "
  echo
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
