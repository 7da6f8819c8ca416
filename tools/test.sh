#!/usr/bin/env bash
# Installs what is missing, builds everything (also the fuzz programs with clang) and runs all
# tests headless.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$TAVRIN2_ROOT/tools/install-deps.sh"
bash "$TAVRIN2_ROOT/tools/format-check.sh"
python3 "$TAVRIN2_ROOT/tools/check-layers.py"
# Switched on explicitly: run.sh leaves them off in the shared build folder's cache.
tavrin2_build -DTAVRIN2_TESTS=ON -DTAVRIN2_BENCH=ON
# The fuzz programs built as tools/fuzz.sh builds them (clang, build-fuzz/, through ccache), not
# run: only the short runs of the normal build are tests.
bash "$TAVRIN2_ROOT/tools/fuzz.sh" --build
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
cd "$TAVRIN2_BUILD"
ctest --output-on-failure --no-tests=error -j "$TAVRIN2_JOBS" "$@"
