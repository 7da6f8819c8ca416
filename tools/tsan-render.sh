#!/usr/bin/env bash
# Runs the render tests under ThreadSanitizer in a build folder of their own (build-tsan).
# Races inside the GL driver (Mesa, uninstrumented) are suppressed by tools/tsan-render.supp; every
# report that remains is in the program's own code. Extra arguments go to the test program
# (for example --gtest_filter=TaskFixture.*).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$TAVRIN2_ROOT/tools/install-deps.sh"
TAVRIN2_BUILD="$TAVRIN2_ROOT/build-tsan"
mkdir -p "$CCACHE_DIR"
cmake -S "$TAVRIN2_ROOT" -B "$TAVRIN2_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN2_TESTS=ON \
  -DTAVRIN2_BENCH=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" >/dev/null
cmake --build "$TAVRIN2_BUILD" -j "$TAVRIN2_JOBS" --target test_Render
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless LP_NUM_THREADS=2
XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
export TSAN_OPTIONS="suppressions=$TAVRIN2_ROOT/tools/tsan-render.supp halt_on_error=0 exitcode=66 ${TSAN_OPTIONS:-}"
cd "$TAVRIN2_BUILD/bin"
./test_Render "$@"
