#!/usr/bin/env bash
# Runs tests of a test program that need the X11 platform on a virtual X display.
#   x11-gtest.sh TEST_PROGRAM GTEST_FILTER
# Exits 77 (skipped) when no X server can be started; a test that skips there fails.
set -uo pipefail
program="$1"
filter="$2"
if ! command -v xvfb-run >/dev/null || ! command -v Xvfb >/dev/null; then
  echo "x11: skipped: xvfb-run or Xvfb is not installed (tools/install-deps.sh installs them)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
unset WAYLAND_DISPLAY
if ! xvfb-run -a -s "-screen 0 1280x900x24" true 2>"$work/xvfb.log"; then
  echo "x11: skipped: no X server could be started:"
  cat "$work/xvfb.log"
  exit 77
fi
timeout 100 xvfb-run -a -s "-screen 0 1280x900x24" "$program" --gtest_filter="$filter" 2>&1 | tee "$work/out.txt"
code=${PIPESTATUS[0]}
[ "$code" -eq 0 ] || exit "$code"
if grep -q '^\[  SKIPPED \]' "$work/out.txt"; then
  echo "x11: a test skipped on the X11 platform"
  exit 1
fi
grep -q '^\[  PASSED  \] [1-9]' "$work/out.txt" || { echo "x11: no test ran"; exit 1; }
