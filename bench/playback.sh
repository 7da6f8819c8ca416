#!/usr/bin/env bash
# Playback bench: the five-image 1920x1080, 30 fps scene (bench/five-image-scene.sh) with a sixth
# layer of sound (a 48 kHz stereo tone with noise, made by ffmpeg), played in real time through the
# player for SECONDS seconds of scene, headless (software renderer, SDL's dummy audio driver, which
# consumes the sound in real time). Prints frames presented, frames dropped and audio underruns.
#
#   bash bench/playback.sh [SECONDS] [WORKDIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
SECONDS_PLAYED="${1:-60}"
WORK="${2:-$(mktemp -d)}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
BENCH="$TAVRIN2_BUILD/bin/bench_playback"
if [ ! -x "$BENCH" ]; then
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi

FRAMES=$((SECONDS_PLAYED * 30))
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$SECONDS_PLAYED" \
  -f lavfi -i "anoisesrc=color=pink:sample_rate=48000:amplitude=0.1:duration=$SECONDS_PLAYED" \
  -filter_complex "[0:a][1:a]amix=inputs=2,aformat=channel_layouts=stereo" -c:a pcm_s16le "$WORK/sound.wav"
source "$(dirname "${BASH_SOURCE[0]}")/five-image-scene.sh"
five_image_scene "$WORK" "$FRAMES" "$WORK/sound.wav"

export XDG_CONFIG_HOME="$WORK/config" LP_NUM_THREADS="${LP_NUM_THREADS:-$(nproc)}"
echo "scene: 1920x1080, $FRAMES frames, five 640x360 images and a sound layer; files in $WORK"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
# A few seconds more than the scene, so that playback ends at the scene's end.
"$BENCH" "$WORK/scene.tvp2" --seconds $((SECONDS_PLAYED + 5)) | sed 's/^/bench_playback: /'
