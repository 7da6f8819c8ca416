# Shared settings of the build scripts (sourced, not run).
# ccache: a fixed cache folder and the checkout as base folder, so a fresh clone elsewhere
# (CI) reuses what an earlier build compiled.
TAVRIN2_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_DIR="${CCACHE_DIR:-/var/tmp/tavrin2-ccache}"
export CCACHE_BASEDIR="$TAVRIN2_ROOT"
export CCACHE_NOHASHDIR=1
# pch_defines and time_macros let ccache cache the precompiled headers and what uses them.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
TAVRIN2_BUILD="${TAVRIN2_BUILD:-$TAVRIN2_ROOT/build}"
TAVRIN2_JOBS="${TAVRIN2_JOBS:-$(nproc)}"

tavrin2_build() {
  mkdir -p "$CCACHE_DIR"
  cmake -S "$TAVRIN2_ROOT" -B "$TAVRIN2_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$TAVRIN2_BUILD" -j "$TAVRIN2_JOBS"
}
