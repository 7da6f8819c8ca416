#!/usr/bin/env bash
# Mixing 16 layers of 60 s stereo 48 kHz 16-bit audio: the program's mix next to `sox -m` and
# ffmpeg's amix on the same files. Makes the files once (sox), builds bench_audio_mix when it is
# missing, and prints the three times.
#   bash bench/audio_mix.sh [folder]     (default /tmp/tavrin2-bench-mix)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-/tmp/tavrin2-bench-mix}"
mkdir -p "$dir"

inputs=()
for i in $(seq 0 15); do
  f="$dir/layer$i.wav"
  if [ ! -f "$f" ]; then
    # A different chord and noise level per layer, 60 s, 48 kHz, 16-bit stereo.
    sox -q -n -r 48000 -c 2 -b 16 "$f" synth 60 sine $((110 + 37 * i)) sine $((440 + 91 * i)) \
      pinknoise gain -n -$((6 + i))
  fi
  inputs+=("$f")
done

bin="$root/build/bin/bench_audio_mix"
if [ ! -x "$bin" ]; then
  source "$root/tools/env.sh"
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi

seconds() { # runs the command three times, prints the best wall time in milliseconds
  local best=""
  for _ in 1 2 3; do
    local start end ms
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

echo "== tavrin2 (bench_audio_mix: decode 1 s blocks, mix frame by frame, 16-bit out; files read beforehand)"
TAVRIN2_MIX_DIR="$dir" "$bin" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
sox_ms=$(seconds sox -m "${inputs[@]}" -b 16 "$dir/sox-mix.wav")
ffmpeg_args=()
for f in "${inputs[@]}"; do ffmpeg_args+=(-i "$f"); done
ffmpeg_ms=$(seconds ffmpeg -v error -y "${ffmpeg_args[@]}" -filter_complex "amix=inputs=16" -c:a pcm_s16le \
  "$dir/ffmpeg-mix.wav")
echo "== peers on the same files (best of 3, wall time incl. reading and writing the files)"
printf '%-28s %8s ms\n' "sox -m (16 inputs)" "$sox_ms" "ffmpeg amix=inputs=16" "$ffmpeg_ms"
