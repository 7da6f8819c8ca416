#!/usr/bin/env bash
# The export bench side by side with its peers on 150 frames of 1920x1080 RGB24 with 16-bit stereo
# PCM at 48 kHz (a scene of a black background and silence):
#   writer only   bench_export --writer-only (frames made up front) next to ffmpeg muxing the same
#                 raw frames and PCM into a raw AVI;
#   end to end    bench_export rendering the project next to melt rendering the equivalent MLT XML
#                 to a raw AVI;
#   PNG sequence  bench_export OUT.png next to ffmpeg -c:v png on the raw frames.
# Files are written to a memory file system (/dev/shm) so that the disk does not decide the
# figures; every command runs three times and the best wall time counts.
#
#   five images  bench_export rendering the five-image scene (bench/five-image-scene.sh) next to
#                 melt rendering the same scene to the same raw AVI.
#
#   bash bench/export-compare.sh [FRAMES] [WORKDIR]
#
# Every command runs on the same pinned cores (CORES, default 4-7) with the same number of threads
# (THREADS, default 4: LP_NUM_THREADS, melt real_time=-THREADS, ffmpeg -threads); the best and the
# worst of the three runs are printed, with the machine's load before and after.
#
# melt (Debian package "melt") is installed here when it is missing; it is a peer of the bench,
# not something the editor needs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
FRAMES="${1:-150}"
WORK="${2:-$(mktemp -d)}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
OUT="$(mktemp -d /dev/shm/tavrin2-export.XXXXXX)"
trap 'rm -rf "$OUT" "$OUT.worst"' EXIT

if ! command -v melt >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq melt >/dev/null
fi
BENCH="$TAVRIN2_BUILD/bin/bench_export"
if [ ! -x "$BENCH" ]; then
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi
LAST=$((FRAMES - 1))
SECONDS_LONG=$(awk "BEGIN{print $FRAMES/30}")

# The project: one scene of the size, frames 0..LAST covered by one object.
{
  printf '[project]\nversion=2002300\nfile=\ndisplay.scene=0\n'
  printf '[scene.0]\nscene=0\nname=Root\nvideo.width=1920\nvideo.height=1080\nvideo.rate=30\nvideo.scale=1\n'
  printf 'video.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n'
  printf '[0]\nlayer=0\nframe=0,%d\n[0.0]\neffect.name=図形\n[0.1]\neffect.name=標準描画\n' "$LAST"
} >"$WORK/scene.tvp2"

# The same for melt: a black colour producer of the length (melt adds silence for the audio).
cat >"$WORK/scene.mlt" <<MLT
<?xml version="1.0" encoding="utf-8"?>
<mlt>
<profile width="1920" height="1080" frame_rate_num="30" frame_rate_den="1" progressive="1" sample_aspect_num="1"
 sample_aspect_den="1" display_aspect_num="16" display_aspect_den="9" colorspace="709"/>
<producer id="black"><property name="mlt_service">color</property><property name="resource">#ff000000</property>
<property name="length">$FRAMES</property></producer>
<playlist id="track0"><entry producer="black" in="0" out="$LAST"/></playlist>
<tractor><multitrack><track producer="track0"/></multitrack></tractor>
</mlt>
MLT

# One raw frame and the audio for ffmpeg.
ffmpeg -v error -y -f lavfi -i color=black:size=1920x1080 -frames:v 1 -f rawvideo -pix_fmt bgr24 "$WORK/frame.raw"
ffmpeg -v error -y -f lavfi -i anullsrc=r=48000:cl=stereo -t "$SECONDS_LONG" -f s16le "$WORK/audio.raw"
RAW=(-stream_loop "$LAST" -f rawvideo -pix_fmt bgr24 -s 1920x1080 -r 30 -i "$WORK/frame.raw")

CORES="${CORES:-4-7}"
THREADS="${THREADS:-4}"
best() { # the best wall time of three runs, in seconds (the worst goes to $OUT.worst)
  local best="" worst="" t
  for _ in 1 2 3; do
    rm -rf "${OUT:?}"/*
    local start end
    start=$(date +%s%N)
    taskset -c "$CORES" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    t=$(awk "BEGIN{print ($end - $start) / 1e9}")
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    if [ -z "$worst" ] || awk "BEGIN{exit !($t > $worst)}"; then worst=$t; fi
  done
  echo "$worst" >"$OUT.worst"
  echo "$best"
}
report() { awk -v n="$1" -v t="$2" -v w="$(cat "$OUT.worst")" -v f="$FRAMES" 'BEGIN {
  printf "%-26s %7.2f s %8.2f frames/s (worst run %.2f frames/s)\n", n, t, f / t, f / w }'; }

export XDG_CONFIG_HOME="$WORK/config" LP_NUM_THREADS="$THREADS"
echo "cores $CORES, $THREADS threads each; load before:$(uptime | sed 's/.*load average://')"
echo "$FRAMES frames of 1920x1080 RGB24 + PCM16 48 kHz stereo; outputs in $OUT; files in $WORK"
report "bench_export writer only" "$(best "$BENCH" "$WORK/scene.tvp2" "$OUT/out.avi" --writer-only)"
report "ffmpeg raw mux" "$(best ffmpeg -v error -y -threads "$THREADS" "${RAW[@]}" -f s16le -ar 48000 -ac 2 -i "$WORK/audio.raw" \
  -c:v rawvideo -pix_fmt bgr24 -c:a copy -f avi "$OUT/ffmpeg.avi")"
report "bench_export end to end" "$(best "$BENCH" "$WORK/scene.tvp2" "$OUT/out.avi")"
report "melt to raw AVI" "$(best melt -silent "$WORK/scene.mlt" -consumer "avformat:$OUT/melt.avi" f=avi \
  vcodec=rawvideo pix_fmt=bgr24 acodec=pcm_s16le ar=48000 ac=2 real_time=-"$THREADS" terminate_on_pause=1)"
report "bench_export PNG sequence" "$(best "$BENCH" "$WORK/scene.tvp2" "$OUT/shot.png")"
report "ffmpeg -c:v png" "$(best ffmpeg -v error -y -threads "$THREADS" "${RAW[@]}" -c:v png "$OUT/ffmpeg%03d.png")"

# The five-image scene end to end, with the MLT XML of bench/render-compare.sh (qtblend needs a
# display: melt runs under xvfb-run).
FIVE="$WORK/five"
mkdir -p "$FIVE"
bash "$(dirname "${BASH_SOURCE[0]}")/render-compare.sh" --scene-only "$FRAMES" "$FIVE" >/dev/null
report "five images bench_export" "$(best "$BENCH" "$FIVE/scene.tvp2" "$OUT/five.avi")"
report "five images melt raw AVI" "$(best xvfb-run -a melt -silent "$FIVE/scene.mlt" -consumer "avformat:$OUT/melt.avi" \
  f=avi vcodec=rawvideo pix_fmt=bgr24 acodec=pcm_s16le ar=48000 ac=2 real_time=-"$THREADS" terminate_on_pause=1)"
echo "load after:$(uptime | sed 's/.*load average://')"
