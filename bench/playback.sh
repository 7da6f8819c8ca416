#!/usr/bin/env bash
# Playback bench: the five-image 1920x1080, 30 fps scene (bench/five-image-scene.sh) with a sixth
# layer of sound (a 48 kHz stereo tone with noise, made by ffmpeg), played in real time through the
# player for SECONDS seconds of scene, headless (software renderer, SDL's dummy audio driver, which
# consumes the sound in real time). Then the same for a 1920x1080, 30 fps MJPEG movie with PCM
# sound (made by ffmpeg), drawn by 標準描画 with its sound on a second layer. Prints frames
# presented, frames dropped and audio underruns of each.
#
#   bash bench/playback.sh [SECONDS] [WORKDIR]
#
# The player runs on pinned cores (CORES, default 4-7) with THREADS rasterizer threads (default 4);
# the machine's load is printed before each run. FLAGS go to bench_playback (--cold: no render of
# the first frame before play, which the editor's preview has always made).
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

CORES="${CORES:-4-7}"
export XDG_CONFIG_HOME="$WORK/config" LP_NUM_THREADS="${THREADS:-4}"
echo "scene: 1920x1080, $FRAMES frames, five 640x360 images and a sound layer; files in $WORK"
echo "cores $CORES, $LP_NUM_THREADS rasterizer threads; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
# A few seconds more than the scene, so that playback ends at the scene's end.
taskset -c "$CORES" "$BENCH" "$WORK/scene.tvp2" --seconds $((SECONDS_PLAYED + 5)) ${FLAGS:-} | sed 's/^/bench_playback: /'

# The movie: MJPEG video and 16-bit PCM in one AVI; layer 0 shows it, layer 1 plays its sound.
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=$SECONDS_PLAYED" -i "$WORK/sound.wav" \
  -c:v mjpeg -q:v 4 -c:a pcm_s16le -shortest "$WORK/movie.avi"
{
  printf '[project]\nversion=2002300\nfile=\ndisplay.scene=0\n'
  printf '[scene.0]\nscene=0\nname=Root\nvideo.width=1920\nvideo.height=1080\nvideo.rate=30\nvideo.scale=1\n'
  printf 'video.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n'
  printf '[0]\nlayer=0\nframe=0,%d\n[0.0]\neffect.name=動画ファイル\nファイル=%s\n' $((FRAMES - 1)) "$WORK/movie.avi"
  printf '[0.1]\neffect.name=標準描画\n'
  printf '[1]\nlayer=1\nframe=0,%d\n[1.0]\neffect.name=音声ファイル\nファイル=%s\n' $((FRAMES - 1)) "$WORK/movie.avi"
  printf '[1.1]\neffect.name=音声再生\n'
} >"$WORK/movie.tvp2"
echo "movie: 1920x1080 MJPEG, $FRAMES frames, PCM sound; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
taskset -c "$CORES" "$BENCH" "$WORK/movie.tvp2" --seconds $((SECONDS_PLAYED + 5)) ${FLAGS:-} | sed 's/^/bench_playback: /'
