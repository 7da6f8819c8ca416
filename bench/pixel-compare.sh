#!/usr/bin/env bash
# getpixel/putpixel over every pixel of a 640x360 object (pixel-body.lua) through the script host
# (bench_pixel_access: instance, object image, queued writes applied and waited for) side by side
# with luajit and lua5.1 running the same loop over a plain table (pixel-peer.lua). Installs the
# two interpreters with apt when they are missing (the editor itself does not need them).
# pixel-floor.lua gives what two calls of a near-empty native function per pixel cost the host.
#
# The host and the peers run on the same cores (CORES, default 4-7); the peers print CPU time.
#
#   bash bench/pixel-compare.sh [RUNS] [WIDTH] [HEIGHT]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
RUNS="${1:-20}"
WIDTH="${2:-640}"
HEIGHT="${3:-360}"
HERE="$TAVRIN2_ROOT/bench"
PIN=(taskset -c "${CORES:-4-7}")
BENCH="$TAVRIN2_BUILD/bin/bench_pixel_access"
if [ ! -x "$BENCH" ]; then
  tavrin2_build -DTAVRIN2_BENCH=ON >/dev/null
fi
missing=()
command -v luajit >/dev/null || missing+=(luajit)
command -v lua5.1 >/dev/null || missing+=(lua5.1)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
EGL_PLATFORM="${EGL_PLATFORM:-surfaceless}" "${PIN[@]}" "$BENCH" "$HERE/pixel-body.lua" "$RUNS" "$WIDTH" "$HEIGHT"
echo "floor (two near-empty native calls per pixel):"
EGL_PLATFORM="${EGL_PLATFORM:-surfaceless}" "${PIN[@]}" "$BENCH" "$HERE/pixel-floor.lua" "$RUNS" "$WIDTH" "$HEIGHT"
echo "luajit: $("${PIN[@]}" luajit "$HERE/pixel-peer.lua" "$HERE/pixel-body.lua" "$RUNS" "$WIDTH" "$HEIGHT") ms/run"
echo "luajit -joff: $("${PIN[@]}" luajit -joff "$HERE/pixel-peer.lua" "$HERE/pixel-body.lua" "$RUNS" "$WIDTH" "$HEIGHT") ms/run"
echo "lua5.1: $("${PIN[@]}" lua5.1 "$HERE/pixel-peer.lua" "$HERE/pixel-body.lua" "$RUNS" "$WIDTH" "$HEIGHT") ms/run"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
