#!/usr/bin/env bash
# The long fuzz run of the parsers: the harnesses of fuzz/ built with clang as libFuzzer programs
# (coverage and AddressSanitizer over the whole library) in build-fuzz/, each run for SECONDS
# (default 300) over a working copy of its corpus, which grows with what the run finds.
#   bash tools/fuzz.sh [SECONDS] [PARSER...]    (parsers: the names of fuzz/fuzz_<parser>.cpp, default all)
#   bash tools/fuzz.sh --build [PARSER...]      (only builds them: the test command does, so that
#                                                the clang build cannot break unseen)
# Findings (crash-*, timeout-*, oom-*, leak-*) go to build-fuzz/findings/<parser>/; a finding
# fails the run. Replay one with: build-fuzz/bin/fuzz_<parser> FILE (or the short-run driver of
# the normal build: build/bin/fuzz_<parser> --runs 0 FILE). Installs clang when it is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

build_only=0
if [ "${1:-}" = "--build" ]; then
  build_only=1
  shift
  seconds=0
else
  seconds="${1:-300}"
  shift || true
fi
parsers=("$@")
if [ ${#parsers[@]} -eq 0 ]; then
  for harness in "$TAVRIN2_ROOT"/fuzz/fuzz_*.cpp; do
    name="$(basename "$harness" .cpp)"
    parsers+=("${name#fuzz_}")
  done
fi

if ! command -v clang++-14 >/dev/null || ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq clang-14 libclang-rt-14-dev
fi

out="$TAVRIN2_ROOT/build-fuzz"
mkdir -p "$CCACHE_DIR"
CC=clang-14 CXX=clang++-14 cmake -S "$TAVRIN2_ROOT" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTAVRIN2_FUZZ=ON -DTAVRIN2_TESTS=OFF -DTAVRIN2_BENCH=OFF -DTAVRIN2_PCH=OFF >/dev/null
targets=(tavrin2data)
for p in "${parsers[@]}"; do targets+=("fuzz_$p"); done
cmake --build "$out" -j "$TAVRIN2_JOBS" --target "${targets[@]}"
if [ "$build_only" -eq 1 ]; then
  exit 0
fi

# Headless, as the tests run; leaks are not looked for (the toolkit keeps its allocations).
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
failed=0
for p in "${parsers[@]}"; do
  work="$out/corpus/$p"
  findings="$out/findings/$p"
  mkdir -p "$work" "$findings"
  cp -n "$TAVRIN2_ROOT/fuzz/corpus/$p/"* "$work/"
  echo "== $p: ${seconds} s"
  if ! (cd "$out/bin" && ./"fuzz_$p" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" 2>&1 | tail -n 25); then
    failed=1
  fi
  if ls "$findings"/* >/dev/null 2>&1; then failed=1; fi
done
exit $failed
