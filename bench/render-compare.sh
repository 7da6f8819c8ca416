#!/usr/bin/env bash
# The render bench side by side with two peers on the same scene: a 1920x1080, 30 fps scene of five
# moving 640x360 images (two of them turning, one added onto what lies below) rendered by
# bench_render from a project file, by melt from the equivalent MLT XML, and by ffmpeg with an
# overlay filter graph. Prints frames per second and CPU seconds per frame of each.
#
#   bash bench/render-compare.sh [--scene-only] [FRAMES] [WORKDIR]
#
# With --scene-only the script writes the scene's files (the project, scene.mlt, graph.txt) and
# stops (bench/export-compare.sh uses them).
# Every program runs on the same pinned cores (CORES, default 4-7) with the same number of
# threads (THREADS, default 4: LP_NUM_THREADS for the software rasterizer, melt real_time=-THREADS,
# ffmpeg -threads and -filter_threads), RUNS times each (default 3); each run is printed, then the
# median, the spread and the ratio of the medians to melt's, with the machine's load before and
# after (the machine may be shared: the spread says how far the figures can be trusted).
#
# melt (Debian package "melt") is installed here when it is missing; it is a peer of the bench,
# not something the editor needs. Its Qt compositor needs a display: it runs under xvfb-run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
SCENE_ONLY=0
if [ "${1:-}" = "--scene-only" ]; then
  SCENE_ONLY=1
  shift
fi
FRAMES="${1:-150}"
WORK="${2:-$(mktemp -d)}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"

if ! command -v melt >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq melt >/dev/null
fi
BENCH="$TAVRIN2_BUILD/bin/bench_render"
STAND_IN="$TAVRIN2_BUILD/bin/bench_render_stand_in"
if [ ! -x "$BENCH" ] || [ ! -x "$STAND_IN" ]; then
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi

LAST=$((FRAMES - 1))
source "$(dirname "${BASH_SOURCE[0]}")/five-image-scene.sh"
five_image_scene "$WORK" "$FRAMES"

# The same scene for melt: a black colour track and one image track per layer, each composited
# with a transform that moves (and turns) it from its first to its last place.
{
  printf '<?xml version="1.0" encoding="utf-8"?>\n<mlt>\n'
  printf '<profile width="1920" height="1080" frame_rate_num="30" frame_rate_den="1" progressive="1" '
  printf 'sample_aspect_num="1" sample_aspect_den="1" display_aspect_num="16" display_aspect_den="9" colorspace="709"/>\n'
  printf '<producer id="black"><property name="mlt_service">color</property><property name="resource">#ff000000</property>'
  printf '<property name="length">%d</property></producer>\n' "$FRAMES"
  printf '<playlist id="track0"><entry producer="black" in="0" out="%d"/></playlist>\n' "$LAST"
  for i in 0 1 2 3 4; do
    printf '<producer id="image%d"><property name="resource">%s</property><property name="length">%d</property></producer>\n' \
      "$i" "$WORK/image$i.png" "$FRAMES"
    printf '<playlist id="track%d"><entry producer="image%d" in="0" out="%d"/></playlist>\n' $((i + 1)) "$i" "$LAST"
  done
  printf '<tractor><multitrack>'
  for t in 0 1 2 3 4 5; do printf '<track producer="track%d"/>' "$t"; done
  printf '</multitrack>\n'
  for i in 0 1 2 3 4; do
    y=$((540 + YS[i] - 180))
    printf '<transition><property name="mlt_service">qtblend</property><property name="a_track">0</property>'
    printf '<property name="b_track">%d</property>' $((i + 1))
    printf '<property name="rect">0=%d %d 640 360 1;%d=%d %d 640 360 1</property>' $((960 + X0[i] - 320)) "$y" "$LAST" \
      $((960 + X1[i] - 320)) "$y"
    printf '<property name="rotation">0=0;%d=%d</property><property name="rotate_center">1</property>' "$LAST" "${TURN[$i]}"
    printf '<property name="compositing">%d</property></transition>\n' $((ADD[i] == 1 ? 12 : 0))
  done
  printf '</tractor>\n</mlt>\n'
} >"$WORK/scene.mlt"

# The same scene for ffmpeg: overlays over a black frame, the added image through a blend.
{
  f=$FRAMES
  graph="color=black:s=1920x1080:r=30:d=$(awk "BEGIN{print $FRAMES/30}"),format=gbrp[bg0]"
  prev=bg0
  for i in 0 1 2 3 4; do
    x="960+(${X0[$i]})+(${X1[$i]}-(${X0[$i]}))*n/$((f - 1))"
    y=$((540 + YS[i]))
    src="[$i:v]format=gbrap"
    if [ "${TURN[$i]}" != 0 ]; then
      src="$src,rotate=a='(${TURN[$i]})*PI/180*n/$((f - 1))':c=black@0:ow=hypot(iw\,ih):oh=ow"
    fi
    if [ "${ADD[$i]}" = 1 ]; then
      graph="$graph;$src[img$i];color=black@0:s=1920x1080:r=30,format=gbrap[canvas$i]"
      graph="$graph;[canvas$i][img$i]overlay=x='$x-overlay_w/2':y=$y-overlay_h/2:shortest=1,format=gbrp[layer$i]"
      graph="$graph;[$prev][layer$i]blend=all_mode=addition:shortest=1[bg$((i + 1))]"
    else
      graph="$graph;$src[img$i];[$prev][img$i]overlay=x='$x-overlay_w/2':y=$y-overlay_h/2:format=gbrp:shortest=1[bg$((i + 1))]"
    fi
    prev="bg$((i + 1))"
  done
  echo "$graph;[$prev]null[out]"
} >"$WORK/graph.txt"

if [ "$SCENE_ONLY" = 1 ]; then exit 0; fi
CORES="${CORES:-4-7}"
THREADS="${THREADS:-4}"
RUNS="${RUNS:-3}"
PIN=(taskset -c "$CORES")

# RUNS runs of a renderer on the pinned cores: each run's frames per second over its whole run
# (start-up included) and CPU seconds per frame, then the median and the range of frames/s. The
# median goes to $WORK/NAME.fps for the ratios.
run() {
  local name=$1
  shift
  local TIMEFORMAT='%R %U %S' times i all=""
  for ((i = 1; i <= RUNS; i++)); do
    times=$({ time "${PIN[@]}" "$@" >/dev/null 2>&1; } 2>&1 | tail -1)
    all="$all $(awk -v n="$name" -v f="$FRAMES" -v t="$times" -v i="$i" 'BEGIN {
      split(t, c, " ");
      printf "%-14s run %d %8.2f frames/s %8.4f CPU s/frame (whole run %.2f s)\n", n, i, f / c[1], (c[2] + c[3]) / f, c[1] \
        > "/dev/stderr"; printf "%.4f", f / c[1] }')"
  done
  echo "$all" | tr ' ' '\n' | sed '/^$/d' | sort -g | awk -v n="$name" -v w="$WORK/$name.fps" '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
      printf "%-14s median %8.2f frames/s (min %.2f, max %.2f, %d runs)\n", n, m, v[1], v[NR], NR; print m > w }'
}
ratio() { awk -v a="$(cat "$WORK/$1.fps")" -v b="$(cat "$WORK/$2.fps")" -v n="$1" -v d="$2" 'BEGIN {
  printf "%s / %s: %.2f\n", n, d, a / b }'; }

export XDG_CONFIG_HOME="$WORK/config" LP_NUM_THREADS="$THREADS"
inputs=()
for i in 0 1 2 3 4; do inputs+=(-loop 1 -framerate 30 -t "$(awk "BEGIN{print $FRAMES/30}")" -i "$WORK/image$i.png"); done

echo "scene: 1920x1080, $FRAMES frames, five 640x360 images; files in $WORK"
echo "cores $CORES, $THREADS threads each, $RUNS runs; load before:$(uptime | sed 's/.*load average://')"
"${PIN[@]}" "$BENCH" "$WORK/scene.tvp2" --frames "0-$LAST" | sed 's/^/bench_render: /'
"${PIN[@]}" "$STAND_IN" "$WORK/scene.tvp2" --frames "0-$LAST" | sed 's/^/stand-in: /'
run bench_render "$BENCH" "$WORK/scene.tvp2" --frames "0-$LAST"
# The same with the images held by a stand-in input: the engine without the image input's own work.
run stand-in "$STAND_IN" "$WORK/scene.tvp2" --frames "0-$LAST"
run melt xvfb-run -a melt -silent "$WORK/scene.mlt" -consumer avformat:/dev/null f=rawvideo vcodec=rawvideo pix_fmt=rgba \
  real_time=-"$THREADS" terminate_on_pause=1
run ffmpeg ffmpeg -v error -y -threads "$THREADS" -filter_threads "$THREADS" -filter_complex_threads "$THREADS" \
  "${inputs[@]}" -filter_complex_script "$WORK/graph.txt" -map "[out]" -f null -
echo "load after:$(uptime | sed 's/.*load average://')"
ratio bench_render melt
ratio bench_render ffmpeg
