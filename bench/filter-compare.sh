#!/usr/bin/env bash
# Per-pixel filters side by side with ffmpeg on the same image: one 1920x1080 image under 色調補正
# (明るさ 110, コントラスト 120, 彩度 130) against eq=brightness=0.1:contrast=1.2:saturation=1.3, and
# under クロマキー (key 00ff00) against chromakey=0x00ff00:0.1, FRAMES frames each (default 150).
# Each figure is the median of RUNS runs (default 3) on the same pinned cores (CORES, default 4-7)
# with the same number of threads (THREADS, default 4: LP_NUM_THREADS for the software
# rasterizer, ffmpeg -threads and -filter_threads); the plain scene without a filter is timed too,
# so the filter's own share can be read off. color-fresh is 色調補正 with a fresh texture for every
# GPU image (no reuse of released ones).
#
#   bash bench/filter-compare.sh [FRAMES] [WORKDIR]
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
project "$WORK/color.tvp2" $'effect.name=色調補正\n明るさ=110.00\nコントラスト=120.00\n彩度=130.00\n'
project "$WORK/chroma.tvp2" $'effect.name=クロマキー\n基準色=00ff00\n'

source "$(dirname "${BASH_SOURCE[0]}")/time-compare.sh"

export XDG_CONFIG_HOME="$WORK/config" LP_NUM_THREADS="$THREADS"
FF=(ffmpeg -v error -y -threads "$THREADS" -filter_threads "$THREADS" -loop 1 -framerate 30 -t "$SECONDS_LONG" -i "$WORK/image.png")
echo "1920x1080, $FRAMES frames; cores $CORES, $THREADS threads, $RUNS runs; load before:$(uptime | sed 's/.*load average://')"
run plain "$BENCH" "$WORK/plain.tvp2" --frames "0-$LAST"
run color "$BENCH" "$WORK/color.tvp2" --frames "0-$LAST"
run color-fresh "$BENCH" "$WORK/color.tvp2" --frames "0-$LAST" --no-texture-pool
run chroma "$BENCH" "$WORK/chroma.tvp2" --frames "0-$LAST"
run ffmpeg-plain "${FF[@]}" -vf format=gbrap -f null -
run ffmpeg-eq "${FF[@]}" -vf eq=brightness=0.1:contrast=1.2:saturation=1.3 -f null -
run ffmpeg-chromakey "${FF[@]}" -vf format=yuva444p,chromakey=0x00ff00:0.1 -f null -
echo "load after:$(uptime | sed 's/.*load average://')"
ratio color ffmpeg-eq
ratio color color-fresh
ratio chroma ffmpeg-chromakey
