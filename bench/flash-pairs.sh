#!/usr/bin/env bash
# The flash followed by a second filter on a 1920x1080 picture, at their defaults: frame 0 of
# bench_render for the flash alone, each second filter alone, and each pair, as filter objects over
# the picture and as the picture's own filters. SECOND (default "色ずれ 縁取り 拡散光 グロー") names
# the second filters; BENCH another bench_render (the figures of an older build).
#
#   bash bench/flash-pairs.sh [WORKDIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
WORK="${1:-$(mktemp -d)}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
BENCH="${BENCH:-$TAVRIN2_BUILD/bin/bench_render}"
read -r -a SECOND <<<"${SECOND:-色ずれ 縁取り 拡散光 グロー}"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080" -frames:v 1 "$WORK/image.png"

# A project of the picture with the filters given, as filter objects on the layers above it
# ("objects") or in its own chain ("own").
project() {
  local file=$1 how=$2
  shift 2
  {
    printf '[project]\nversion=2002300\nfile=\ndisplay.scene=0\n'
    printf '[scene.0]\nscene=0\nname=Root\nvideo.width=1920\nvideo.height=1080\nvideo.rate=30\nvideo.scale=1\n'
    printf 'video.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n'
    printf '[0]\nlayer=0\nframe=0,0\n[0.0]\neffect.name=画像ファイル\nファイル=%s\n' "$WORK/image.png"
    local n=1 f
    if [ "$how" = own ]; then
      for f in "$@"; do
        printf '[0.%d]\neffect.name=%s\n' "$n" "$f"
        n=$((n + 1))
      done
      printf '[0.%d]\neffect.name=標準描画\n' "$n"
    else
      printf '[0.1]\neffect.name=標準描画\n'
      for f in "$@"; do
        printf '[%d]\nlayer=%d\nframe=0,0\n[%d.0]\neffect.name=%s\n' "$n" "$n" "$n" "$f"
        n=$((n + 1))
      done
    fi
  } >"$WORK/$file.tvp2"
}

export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# One line: the name, frame 0's CPU and wall seconds.
run() {
  local out
  out=$("$BENCH" "$WORK/$1.tvp2" --frames 0-0)
  printf '%-24s %9.2f cpu %8.2f wall\n' "$1" "$(sed -n 's/^cpu per frame \(.*\) s$/\1/p' <<<"$out")" \
    "$(sed -n 's/^time \(.*\) s$/\1/p' <<<"$out")"
}
echo "1920x1080 frame 0; load before:$(uptime | sed 's/.*load average://')"
for how in objects own; do
  project "flash-$how" "$how" 閃光
  run "flash-$how"
  for s in "${SECOND[@]}"; do
    project "$s-$how" "$how" "$s"
    run "$s-$how"
    project "flash+$s-$how" "$how" 閃光 "$s"
    run "flash+$s-$how"
  done
done
