#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it. Without a desktop it runs under Xvfb.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$TAVRIN2_ROOT/tools/install-deps.sh"
tavrin2_build -DTAVRIN2_TESTS=OFF -DTAVRIN2_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$TAVRIN2_BUILD/bin/tavrin2" "$@"
fi
exec "$TAVRIN2_BUILD/bin/tavrin2" "$@"
