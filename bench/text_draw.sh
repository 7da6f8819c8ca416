#!/usr/bin/env bash
# One outlined line of text per frame: bench_text_draw next to ffmpeg's drawtext (borderw=3, the
# same font and size, 300 frames of 1080p on one thread); the peer's text cost is its run minus the
# plain colour source's.
#   bash bench/text_draw.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
command -v ffmpeg >/dev/null || sudo apt-get install -y ffmpeg >/dev/null
font="$(fc-match -f '%{file}' IPAGothic)"

bin="$root/build/bin/bench_text_draw"
if [ ! -x "$bin" ]; then
  source "$root/tools/env.sh"
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi

best_ms() { # best wall time of three runs, in milliseconds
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

echo "== tavrin2 (layout + outline raster + upload of one 40-character line; measuring pass of 1,000 characters)"
"$bin" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
source_only=(ffmpeg -v error -threads 1 -f lavfi -i color=c=black:s=1920x1080:r=30 -frames:v 300 -f null -)
text=(ffmpeg -v error -threads 1 -f lavfi -i color=c=black:s=1920x1080:r=30 -frames:v 300
  -vf "drawtext=fontfile=$font:text='frame %{n} テキストの描画 Outlined title':fontsize=40:fontcolor=white:borderw=3:bordercolor=black"
  -f null -)
plain=$(best_ms "${source_only[@]}")
drawn=$(best_ms "${text[@]}")
echo "== ffmpeg drawtext borderw=3, 300 frames 1080p, one thread (best of 3)"
printf '%-28s %8s ms\n' "colour source alone" "$plain" "with drawtext" "$drawn"
awk -v a="$plain" -v b="$drawn" 'BEGIN { printf "%-28s %8.3f ms per frame\n", "drawtext text cost", (b - a) / 300 }'
