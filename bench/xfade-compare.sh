#!/usr/bin/env bash
# Scene changes side by side with ffmpeg's xfade: two 1920x1080 stills (testsrc2 and smptehdbars)
# handed over by シーンチェンジ in FRAMES frames (default 60), as クロスフェード against
# xfade=transition=fade and as ワイプ(円) against xfade=transition=circleopen. Each frame of the
# editor renders both sources (the before image is the layers below at the frame before the
# change, rendered anew every frame) and mixes them; ffmpeg decodes, loops and mixes the two.
# The plain scene (the after still alone) and ffmpeg's plain overlay of the two are timed too, so
# the change's own share can be read off.
# Each figure is the median of RUNS runs (default 3) on the same pinned cores (CORES, default 4-7)
# with the same number of threads (THREADS, default 4: LP_NUM_THREADS for the software
# rasterizer, ffmpeg -threads and -filter_threads), with the machine's load before and after.
#
#   bash bench/xfade-compare.sh [FRAMES] [WORKDIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
FRAMES="${1:-60}"
WORK="${2:-$(mktemp -d)}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
CORES="${CORES:-4-7}"
THREADS="${THREADS:-4}"
RUNS="${RUNS:-3}"
PIN=(taskset -c "$CORES")
BENCH="$TAVRIN2_BUILD/bin/bench_render"
if [ ! -x "$BENCH" ]; then
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi
DURATION=$(awk "BEGIN{print $FRAMES/30}")
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080" -frames:v 1 "$WORK/before.png"
ffmpeg -v error -y -f lavfi -i "smptehdbars=size=1920x1080" -frames:v 1 "$WORK/after.png"

# The before still on frame 0, the after still and the change over frames 1..FRAMES (the bench
# renders those); with no kind, no change.
project() {
  local file=$1 kind=$2
  {
    printf '[project]\nversion=2002300\nfile=\ndisplay.scene=0\n'
    printf '[scene.0]\nscene=0\nname=Root\nvideo.width=1920\nvideo.height=1080\nvideo.rate=30\nvideo.scale=1\n'
    printf 'video.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n'
    printf '[0]\nlayer=0\nframe=0,0\n[0.0]\neffect.name=画像ファイル\nファイル=%s\n[0.1]\neffect.name=標準描画\n' \
      "$WORK/before.png"
    printf '[1]\nlayer=1\nframe=1,%d\n[1.0]\neffect.name=画像ファイル\nファイル=%s\n[1.1]\neffect.name=標準描画\n' \
      "$FRAMES" "$WORK/after.png"
    if [ -n "$kind" ]; then
      printf '[2]\nlayer=2\nframe=1,%d\n[2.0]\neffect.name=シーンチェンジ\n種類=%s\n' "$FRAMES" "$kind"
    fi
  } >"$file"
}
project "$WORK/plain.tvp2" ""
project "$WORK/fade.tvp2" "クロスフェード"
project "$WORK/circle.tvp2" "ワイプ(円)"

source "$(dirname "${BASH_SOURCE[0]}")/time-compare.sh"

export XDG_CONFIG_HOME="$WORK/config" LP_NUM_THREADS="$THREADS"
FF=(ffmpeg -v error -y -threads "$THREADS" -filter_threads "$THREADS"
  -loop 1 -framerate 30 -t "$DURATION" -i "$WORK/before.png" -loop 1 -framerate 30 -t "$DURATION" -i "$WORK/after.png")
xfade() { echo "[0]format=gbrp[a];[1]format=gbrp[b];[a][b]xfade=transition=$1:duration=$DURATION:offset=0[out]"; }
echo "1920x1080, $FRAMES frames; cores $CORES, $THREADS threads, $RUNS runs; load before:$(uptime | sed 's/.*load average://')"
"${PIN[@]}" "$BENCH" "$WORK/fade.tvp2" --frames "1-$FRAMES" | sed 's/^/bench_render fade: /'
run plain "$BENCH" "$WORK/plain.tvp2" --frames "1-$FRAMES"
run fade "$BENCH" "$WORK/fade.tvp2" --frames "1-$FRAMES"
run circle "$BENCH" "$WORK/circle.tvp2" --frames "1-$FRAMES"
run ffmpeg-overlay "${FF[@]}" -filter_complex "[0]format=gbrp[a];[1]format=gbrp[b];[a][b]overlay[out]" -map "[out]" \
  -frames:v "$FRAMES" -f null -
run ffmpeg-fade "${FF[@]}" -filter_complex "$(xfade fade)" -map "[out]" -frames:v "$FRAMES" -f null -
run ffmpeg-circle "${FF[@]}" -filter_complex "$(xfade circleopen)" -map "[out]" -frames:v "$FRAMES" -f null -
echo "load after:$(uptime | sed 's/.*load average://')"
ratio fade ffmpeg-fade
ratio circle ffmpeg-circle
ratio plain ffmpeg-overlay
