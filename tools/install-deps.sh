#!/usr/bin/env bash
# Installs the Debian packages the build, the editor and the tests need (clang-14 and its
# runtime: the fuzz build, which the test command compiles too).
# Idempotent: when everything is present it only runs dpkg-query and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git clang-format python3
  clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins libqt6opengl6-dev
  libepoxy-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libgbm1
  glslc libshaderc-dev spirv-cross libspirv-cross-c-shared-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libsdl2-dev libdeflate-dev
  liblua5.1-0 liblua5.1-0-dev libluajit-5.1-2
  librsvg2-dev libcairo2-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev
  fonts-ipafont-gothic fonts-dejavu-core
  ffmpeg sox imagemagick
  qt6-translations-l10n
  xvfb xauth openbox libxtst6
)

# One dpkg-query for all of them (it fails when a name is unknown; the rest is still listed).
declare -A installed=()
while IFS=$'\t' read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed["$name"]=1; fi
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)

missing=()
for p in "${PACKAGES[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then missing+=("$p"); fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
