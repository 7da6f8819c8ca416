#!/usr/bin/env bash
# 音声波形表示 side by side with ffmpeg's showwaves: an 800x400 waveform image of a 10-second WAV for
# FRAMES frames (default 300) at 30 fps, rendered by bench_render from a project file (one object
# in an 800x400 scene) and by ffmpeg (showwaves=s=800x400:mode=line:rate=30 to the null muxer).
#
#   bash bench/waveform-compare.sh [FRAMES] [WORKDIR]
#
# Both run on the same pinned cores (CORES, default 4-7) with THREADS threads (default 4:
# LP_NUM_THREADS for the software rasterizer, ffmpeg -threads and -filter_threads), RUNS times each
# (default 3); the median wall time of each and their ratio are printed, with the load before and
# after (the machine may be shared).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
FRAMES="${1:-300}"
WORK="${2:-$(mktemp -d)}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
CORES="${CORES:-4-7}"
THREADS="${THREADS:-4}"
RUNS="${RUNS:-3}"
BENCH="$TAVRIN2_BUILD/bin/bench_render"
if [ ! -x "$BENCH" ]; then
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi

ffmpeg -v error -y -f lavfi -i "sine=frequency=220:sample_rate=48000:duration=10" \
  -f lavfi -i "sine=frequency=331:sample_rate=48000:duration=10" \
  -filter_complex "[0][1]amerge=inputs=2" -c:a pcm_s16le "$WORK/sound.wav"
{
  printf '[project]\nversion=2002300\nfile=\ndisplay.scene=0\n'
  printf '[scene.0]\nscene=0\nname=Root\nvideo.width=800\nvideo.height=400\nvideo.rate=30\nvideo.scale=1\n'
  printf 'video.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n'
  printf '[0]\nlayer=0\nframe=0,%d\n' $((FRAMES - 1))
  printf '[0.0]\neffect.name=音声波形表示\nファイル=%s\n' "$WORK/sound.wav"
  printf '[0.1]\neffect.name=標準描画\n'
} >"$WORK/waveform.tvp2"

export XDG_CONFIG_HOME="$WORK/config" LP_NUM_THREADS="$THREADS"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
PIN=(taskset -c "$CORES")
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
seconds() { # command...: wall seconds of one run
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk "BEGIN{printf \"%.3f\", $end - $start}"
}
median() { tr ' ' '\n' | sort -n | awk '{v[NR]=$1} END{print v[int((NR+1)/2)]}'; }
ours=()
peer=()
for _ in $(seq "$RUNS"); do
  ours+=("$(seconds "${PIN[@]}" "$BENCH" "$WORK/waveform.tvp2" --frames "0-$((FRAMES - 1))")")
  peer+=("$(seconds "${PIN[@]}" ffmpeg -v error -threads "$THREADS" -filter_threads "$THREADS" -i "$WORK/sound.wav" \
    -filter_complex "showwaves=s=800x400:mode=line:rate=30" -frames:v "$FRAMES" -f null -)")
done
m1=$(echo "${ours[*]}" | median)
m2=$(echo "${peer[*]}" | median)
echo "音声波形表示 ${ours[*]} s, median $m1 s"
echo "showwaves    ${peer[*]} s, median $m2 s"
awk "BEGIN{printf \"ratio %.2f (goal <= 2)\n\", $m1 / $m2}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
