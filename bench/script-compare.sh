#!/usr/bin/env bash
# The script host side by side with the stand-alone interpreters: the 30-line body of
# script-body.lua run 200 objects x 60 frames times by bench_script_engine (instance, state
# borrow, variable exchange and lock included) and by luajit and lua5.1 running script-peer.lua
# (the same body as often, compiled at every run, and compiled once). Installs the two
# interpreters with apt when they are missing (the editor itself does not need them).
#
#   bash bench/script-compare.sh [OBJECTS] [FRAMES]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
OBJECTS="${1:-200}"
FRAMES="${2:-60}"
HERE="$TAVRIN2_ROOT/bench"
BENCH="$TAVRIN2_BUILD/bin/bench_script_engine"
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
"$BENCH" "$HERE/script-body.lua" "$OBJECTS" "$FRAMES"
for peer in luajit lua5.1; do
  echo "$peer (compiled each run): $("$peer" "$HERE/script-peer.lua" "$HERE/script-body.lua" "$OBJECTS" "$FRAMES") us/run"
  echo "$peer (compiled once): $("$peer" "$HERE/script-peer.lua" "$HERE/script-body.lua" "$OBJECTS" "$FRAMES" once) us/run"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
