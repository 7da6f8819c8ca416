#!/usr/bin/env bash
# モザイク, ノイズ, リサイズ and ドロップシャドウ side by side with ffmpeg on the same image: one
# 1920x1080 image under モザイク 12 against pixelize=12:12, under ノイズ (strength 100, moving) against
# noise=alls=40:allf=t, under リサイズ 50 % (bilinear) against scale=960:540:flags=bilinear, and
# under ドロップシャドウ with 拡散 20 against a graph of the same (split, the alpha coloured, boxblur
# of two boxes of 10, overlay), FRAMES frames each (default 150). Each figure is the median of RUNS
# runs (default 3) on the same pinned cores (CORES, default 4-7) with the same number of threads
# (THREADS, default 4: LP_NUM_THREADS for the software rasterizer, ffmpeg -threads and
# -filter_threads); the plain scene without a filter is timed too, so the filter's own share can be
# read off.
#
#   bash bench/layout-filter-compare.sh [FRAMES] [WORKDIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
FRAMES="${1:-150}"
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
LAST=$((FRAMES - 1))
SECONDS_LONG=$(awk "BEGIN{print $FRAMES/30}")
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080" -frames:v 1 "$WORK/image.png"

# A project of one 1920x1080 image object with the filter section given (none: no filter).
project() {
  local file=$1 filter=$2
  {
    printf '[project]\nversion=2002300\nfile=\ndisplay.scene=0\n'
    printf '[scene.0]\nscene=0\nname=Root\nvideo.width=1920\nvideo.height=1080\nvideo.rate=30\nvideo.scale=1\n'
    printf 'video.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n'
    printf '[0]\nlayer=0\nframe=0,%d\n[0.0]\neffect.name=画像ファイル\nファイル=%s\n' "$LAST" "$WORK/image.png"
    if [ -n "$filter" ]; then
      printf '[0.1]\n%s[0.2]\neffect.name=標準描画\n' "$filter"
    else
      printf '[0.1]\neffect.name=標準描画\n'
    fi
  } >"$file"
}
project "$WORK/plain.tvp2" ""
project "$WORK/mosaic.tvp2" $'effect.name=モザイク\nサイズ=12\n'
project "$WORK/noise.tvp2" $'effect.name=ノイズ\n強さ=100.0\n速度X=10.0\n変化速度=10.0\n'
project "$WORK/resize.tvp2" $'effect.name=リサイズ\n拡大率=50.000\n'
project "$WORK/shadow.tvp2" $'effect.name=ドロップシャドウ\nX=-40\nY=24\n濃さ=40.0\n拡散=20\n'

source "$(dirname "${BASH_SOURCE[0]}")/time-compare.sh"

export XDG_CONFIG_HOME="$WORK/config" LP_NUM_THREADS="$THREADS"
FF=(ffmpeg -v error -y -threads "$THREADS" -filter_threads "$THREADS" -loop 1 -framerate 30 -t "$SECONDS_LONG" -i "$WORK/image.png")
# The shadow on the canvas ours makes (1920 + 20 + 40) x (1080 + 20 + 24) at (10, 34), blurred, the
# image over it at (50, 10).
SHADOW="format=rgba,split[a][b];[b]colorchannelmixer=rr=0:gg=0:bb=0:aa=0.4,pad=1980:1124:10:34:color=0x00000000,"
SHADOW+="boxblur=10:2:10:2:10:2[s];[s][a]overlay=x=50:y=10:format=auto"
echo "1920x1080, $FRAMES frames; cores $CORES, $THREADS threads, $RUNS runs; load before:$(uptime | sed 's/.*load average://')"
for name in plain mosaic noise resize shadow; do
  run "$name" "$BENCH" "$WORK/$name.tvp2" --frames "0-$LAST"
done
run ffmpeg-plain "${FF[@]}" -vf format=gbrap -f null -
run ffmpeg-pixelize "${FF[@]}" -vf format=gbrap,pixelize=12:12 -f null -
run ffmpeg-noise "${FF[@]}" -vf format=gbrap,noise=alls=40:allf=t -f null -
run ffmpeg-scale "${FF[@]}" -vf format=gbrap,scale=960:540:flags=bilinear -f null -
run ffmpeg-shadow "${FF[@]}" -filter_complex "$SHADOW" -f null -
echo "load after:$(uptime | sed 's/.*load average://')"
ratio mosaic ffmpeg-pixelize
ratio noise ffmpeg-noise
ratio resize ffmpeg-scale
ratio shadow ffmpeg-shadow
