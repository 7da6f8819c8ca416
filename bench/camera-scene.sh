#!/usr/bin/env bash
# A camera scene through bench_render: a 1920x1080, 30 fps scene of 100 image objects (128x128,
# spread over x, y and z, a fifth of them translucent) under one camera that moves in and turns,
# so that every frame sorts the objects by depth. Prints frames per second and CPU seconds per
# frame for each of RUNS runs (default 3).
#
#   bash bench/camera-scene.sh [FRAMES] [WORKDIR]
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

ffmpeg -v error -y -f lavfi -i "testsrc2=size=128x128" -frames:v 1 "$WORK/image.png"
last=$((FRAMES - 1))
{
  printf '[project]\nversion=2002300\nfile=\ndisplay.scene=0\n'
  printf '[scene.0]\nscene=0\nname=Root\nvideo.width=1920\nvideo.height=1080\nvideo.rate=30\nvideo.scale=1\n'
  printf 'video.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n'
  printf '[0]\nlayer=0\nframe=0,%d\n[0.0]\neffect.name=カメラ制御\n' "$last"
  printf 'X=0.00,600.00,直線移動,0\nZ=-1600.00,-900.00,直線移動,0\n'
  for i in $(seq 1 100); do
    # A fixed spread: x and y over the frame, z from -500 to 1500.
    x=$(((i * 373) % 1800 - 900))
    y=$(((i * 211) % 1000 - 500))
    z=$(((i * 97) % 2000 - 500))
    printf '[%d]\nlayer=%d\nframe=0,%d\n' "$i" "$i" "$last"
    printf '[%d.0]\neffect.name=画像ファイル\nファイル=%s\n' "$i" "$WORK/image.png"
    printf '[%d.1]\neffect.name=標準描画\nX=%d.00\nY=%d.00\nZ=%d.00\nY軸回転=%d.00\n' "$i" "$x" "$y" "$z" $((i * 7 % 90))
    if [ $((i % 5)) = 0 ]; then printf '透明度=40.00\n'; fi
  done
} >"$WORK/camera.tvp2"

echo "camera scene: 100 images, $FRAMES frames, cores $CORES, $THREADS rasterizer threads; load $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq 1 "$RUNS"); do
  QT_QPA_PLATFORM=offscreen EGL_PLATFORM=surfaceless LP_NUM_THREADS="$THREADS" XDG_CONFIG_HOME="$WORK/config" \
    taskset -c "$CORES" "$BENCH" "$WORK/camera.tvp2" | grep -E "^(fps|cpu per frame)" | tr "\n" " "
  echo
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
