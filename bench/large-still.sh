#!/usr/bin/env bash
# Peak resident memory of frames with image objects of a 16384 x 16384 still, the largest picture
# a texture holds: a mostly uniform PNG of about 1 MB (RGBA, RGB, colour table) and a BMP of
# run-length codes of about 1.5 KB that sets a line and three pixels (the rest transparent).
# FRAMES (default 0-0) are rendered with OBJECTS (default 1) objects of the still, one a layer,
# each with the filter FILTER (an effect name such as 色調補正, default none) at its defaults.
# STILLS (default all four) names the stills to run, e.g. STILLS="rgba.png rle8.bmp".
#   bash bench/large-still.sh [BENCH_RENDER] [FRAMES] [OBJECTS] [FILTER]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${1:-$root/build/bin/bench_render}"
frames="${2:-0-0}"
objects="${3:-1}"
filter="${4:-}"
if [ ! -x "$bin" ]; then
  source "$root/tools/env.sh"
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'EOF'
import struct, sys, zlib
work, side = sys.argv[1], 16384
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
for name, colour, pixel, mark in (('rgba', 6, b'\x20\x80\xc0\xb0', b'\xff\x00\x00\xff'),
                                  ('rgb', 2, b'\x20\x80\xc0', b'\xff\x00\x00'),
                                  ('palette', 3, b'\x01', b'\x02')):
    packer = zlib.compressobj(9)
    plain = b'\x00' + pixel * side
    marked = b'\x00' + mark * 64 + pixel * (side - 64) # a red mark every 1024 rows
    data = b''.join(packer.compress(marked if y % 1024 == 0 else plain) for y in range(side)) + packer.flush()
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 8, colour, 0, 0, 0))
    if colour == 3:
        png += chunk(b'PLTE', b'\x00\x00\x00\x20\x80\xc0\xff\x00\x00')
    open(f'{work}/{name}.png', 'wb').write(png + chunk(b'IDAT', data) + chunk(b'IEND', b''))
# The bottom line red, jumps to the top line, three green pixels there, the end of the bitmap.
codes = bytes([255, 1]) * 64 + bytes([64, 1, 0, 0]) + bytes([0, 2, 0, 255]) * 64 + bytes([0, 2, 5, 62, 3, 2, 0, 1])
table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in ((10, 20, 30), (255, 0, 0), (0, 255, 0)))
table += b'\0' * (4 * 253)
info = struct.pack('<IiiHHIIiiII', 40, side, side, 1, 8, 1, len(codes), 0, 0, 0, 0)
start = 14 + len(info) + len(table)
bmp = b'BM' + struct.pack('<IHHI', start + len(codes), 0, 0, start) + info + table + codes
open(f'{work}/rle8.bmp', 'wb').write(bmp)
EOF

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless XDG_CONFIG_HOME="$work/config"
printf '%-12s %10s %12s %10s\n' still "file bytes" "peak RSS MB" "seconds"
for still in ${STILLS:-rgba.png rgb.png palette.png rle8.bmp}; do
  {
    printf '[project]\nversion=2002300\nfile=\ndisplay.scene=0\n'
    printf '[scene.0]\nscene=0\nname=Root\nvideo.width=1920\nvideo.height=1080\nvideo.rate=30\nvideo.scale=1\n'
    printf 'video.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n'
    for ((i = 0; i < objects; ++i)); do
      printf '[%d]\nlayer=%d\nframe=0,9\n[%d.0]\neffect.name=画像ファイル\nファイル=%s\n' $i $i $i "$work/$still"
      output=1
      if [ -n "$filter" ]; then
        printf '[%d.1]\neffect.name=%s\n' $i "$filter"
        output=2
      fi
      printf '[%d.%d]\neffect.name=標準描画\n' $i $output
    done
  } >"$work/scene.tvp2"
  /usr/bin/time -v "$bin" "$work/scene.tvp2" --frames "$frames" >"$work/run.txt" 2>&1
  peak=$(awk '/Maximum resident set size/ { print int($6 / 1024) }' "$work/run.txt")
  seconds=$(awk '/^time / { print $2 }' "$work/run.txt")
  printf '%-12s %10s %12s %10s\n' "$still" "$(stat -c %s "$work/$still")" "$peak" "$seconds"
done
