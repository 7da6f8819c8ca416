#!/usr/bin/env bash
# Builds the tests with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan) and the worker,
# sync, event, GPU, render (with the player), cache and panel (with the preview) tests with
# ThreadSanitizer (build-tsan), and runs them; the same AddressSanitizer build runs the suite once
# more with LeakSanitizer (the end-to-end and X11 runs aside). Any finding fails.
# Not part of CI (too long on two cores): run it before you stop on work that touches threads,
# parsers or object lifetimes.
#   bash tools/sanitize.sh          both
#   bash tools/sanitize.sh asan     one of them (asan, lsan or tsan); further arguments go to
#                                   ctest (asan, lsan) or to each test program (tsan), e.g.
#                                   --gtest_filter=...
#   TSAN_PROGRAMS="test_Render test_Cache" bash tools/sanitize.sh tsan   only these programs
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$TAVRIN2_ROOT/tools/install-deps.sh"

which="${1:-all}"
[ $# -gt 0 ] && shift

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

configure() { # build folder, sanitizer flags
  cmake -S "$TAVRIN2_ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVRIN2_TESTS=ON -DTAVRIN2_BENCH=OFF \
    "-DCMAKE_C_FLAGS=$2" "-DCMAKE_CXX_FLAGS=$2" \
    "-DCMAKE_EXE_LINKER_FLAGS=$2" "-DCMAKE_SHARED_LINKER_FLAGS=$2" >/dev/null
}

# The AddressSanitizer + UndefinedBehaviorSanitizer build, shared by the asan and lsan passes.
build_asan() {
  configure "$1" "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake --build "$1" -j "$TAVRIN2_JOBS"
}

run_asan() {
  local dir="$TAVRIN2_ROOT/build-asan"
  build_asan "$dir"
  # Leaks are not checked: the toolkit, fontconfig and the GL driver keep what they allocate until
  # the process ends. The suppressions name libraries outside the project only.
  ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$TAVRIN2_ROOT/tools/asan-suppressions.txt" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$TAVRIN2_JOBS" "$@"
}

# Leaks: every test program ends with LeakSanitizer's look at what is still allocated. The toolkit,
# fontconfig and the GL driver keep what they allocate until the process ends; the suppressions
# name those libraries only, never ours.
run_lsan() {
  local dir="$TAVRIN2_ROOT/build-asan"
  build_asan "$dir"
  # The software rasterizer draws on the calling thread here: with its threads alive at exit, the
  # leak check's stop of every thread now and then crashed its tracer (signal 11, no report).
  LP_NUM_THREADS=0 ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:suppressions=$TAVRIN2_ROOT/tools/asan-suppressions.txt" \
    LSAN_OPTIONS="suppressions=$TAVRIN2_ROOT/tools/lsan-suppressions.txt:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -LE e2e -j "$TAVRIN2_JOBS" "$@"
}

run_tsan() {
  local dir="$TAVRIN2_ROOT/build-tsan"
  local programs
  read -r -a programs <<<"${TSAN_PROGRAMS:-test_Worker test_Event test_Media test_Shader test_Render test_Cache test_Component}"
  configure "$dir" "-fsanitize=thread -fno-omit-frame-pointer"
  # the shipped plug-ins too: the movie tests read their files through them
  cmake --build "$dir" -j "$TAVRIN2_JOBS" --target "${programs[@]}" tavrin2data tavrin2_ffmpeg_input tavrin2_mp4_output
  local failed=0
  for p in "${programs[@]}"; do
    echo "== $p (ThreadSanitizer)"
    # The render and shader tests draw through the software rasterizer, which leaves locks held on
    # the drawing thread across draws (one or more per test that runs a shader), so the lock-order
    # detector's limit of 64 held locks is passed after some dozens of tests; the plug-in tests
    # meet a lock-order inversion inside the driver's JIT (its event listener registry). Races
    # are checked in both.
    local deadlocks=1
    case "$p" in test_Render | test_Shader | test_Plugin) deadlocks=0 ;; esac
    (cd "$dir/bin" && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:detect_deadlocks=$deadlocks:suppressions=$TAVRIN2_ROOT/tools/tsan-suppressions.txt" "./$p" "$@") || failed=1
  done
  return $failed
}

case "$which" in
asan) run_asan "$@" ;;
lsan) run_lsan "$@" ;;
tsan) run_tsan "$@" ;;
all)
  run_asan
  run_lsan
  run_tsan
  ;;
*)
  echo "usage: $0 [asan|lsan|tsan|all] [arguments]" >&2
  exit 2
  ;;
esac
echo "sanitize: clean"
