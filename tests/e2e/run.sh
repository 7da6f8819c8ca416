#!/usr/bin/env bash
# One end-to-end scenario: the editor started (once or twice) on a virtual X display with a fresh user
# folder, driven by synthesized input; the project file and the driver's report are checked.
#   run.sh TAVRIN2_E2E SCENARIO
# Exits 77 (skipped) when no X server can be started.
set -uo pipefail
binary="$1"
scenario="$2"
if ! command -v xvfb-run >/dev/null || ! command -v Xvfb >/dev/null; then
  echo "e2e: skipped: xvfb-run or Xvfb is not installed (tools/install-deps.sh installs them)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2
unset WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME"
if ! xvfb-run -a -s "-screen 0 1280x900x24" true 2>"$work/xvfb.log"; then
  echo "e2e: skipped: no X server could be started:"
  cat "$work/xvfb.log"
  exit 77
fi
if [ "$scenario" = timeline ] || [ "$scenario" = setting ] || [ "$scenario" = quit ] || [ "$scenario" = blur ]; then
  # a small image made by an independent writer
  python3 - "$work/picture.png" <<'PY'
import struct, sys, zlib
w, h = 16, 16
raw = b"".join(b"\x00" + b"\xff\x80\x00" * w for _ in range(h))
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
      chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
fi
fail() {
  echo "e2e $scenario: FAILED: $1"
  for f in "$work"/report*.txt; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}
phases="1 2"
case "$scenario" in setting | window | emptylayer | settingrows | blur | scenechange) phases=1 ;; esac
screen=1280x900x24
# the window scenario needs a window manager that frames the window
wm=""
if [ "$scenario" = window ]; then
  screen=1280x720x24
  if ! command -v openbox >/dev/null; then
    echo "e2e: skipped: openbox is not installed (tools/install-deps.sh installs it)"
    exit 77
  fi
  wm=openbox
fi
for phase in $phases; do
  report="$work/report$phase.txt"
  timeout 60 xvfb-run -a -s "-screen 0 $screen" bash -c \
    'if [ -n "$1" ]; then "$1" --sm-disable >/dev/null 2>&1 & sleep 1; fi; shift; exec "$@"' \
    run "$wm" "$binary" "$scenario" "$phase" "$report" "$work" >"$work/out$phase.txt" 2>&1
  code=$?
  [ $code -eq 0 ] || { cat "$work/out$phase.txt" | tail -20; fail "phase $phase ended with $code"; }
  grep -q "^step quit entry" "$report" || fail "phase $phase did not reach the end"
done
case "$scenario" in
project)
  file="$work/first.tvp2"
  [ -f "$file" ] || fail "no project file"
  scenes=$(grep -c '^\[scene' "$file")
  [ "$scenes" -ge 2 ] || fail "the saved project holds $scenes scene sections"
  grep -q "^opened $file scenes=2" "$work/report2.txt" || fail "the project did not open from the recent list"
  ;;
timeline)
  file="$work/timeline.tvp2"
  [ -f "$file" ] || fail "no project file"
  placed=$(sed -n 's/^placed //p' "$work/report1.txt")
  moved=$(sed -n 's/^moved \([0-9]*\.\.[0-9]*\).*/\1/p' "$work/report1.txt")
  trimmed=$(sed -n 's/^trimmed //p' "$work/report1.txt")
  undone=$(sed -n 's/^undone //p' "$work/report1.txt")
  [ "${trimmed%%..*}" = "${moved%%..*}" ] && [ "$trimmed" != "$moved" ] || fail "the trim gave $trimmed from $moved"
  [ "$undone" = "$moved" ] || fail "undo gave $undone, the move gave $moved"
  [ "$moved" != "$placed" ] || fail "the drag did not move the object"
  grep -q "^reopened $moved layer 1" "$work/report2.txt" || fail "the reopened project differs"
  grep -q "picture.png" "$file" || fail "the project does not name the image"
  ;;
quit)
  [ "$(grep -c '^asked, answered' "$work/report1.txt")" -eq 2 ] || fail "the save question was not asked twice"
  grep -q "^running after cancel$" "$work/report1.txt" || fail "Cancel did not keep the program running"
  ! grep -q "^asked" "$work/report2.txt" || fail "an unchanged project asked at quit"
  ;;
window)
  grep -q "^frame .* framed 1$" "$work/report1.txt" || fail "the window manager did not frame the window"
  grep -q "^frame inside$" "$work/report1.txt" || fail "the window's frame is not inside the screen"
  width=$(sed -n 's/^setting width //p' "$work/report1.txt")
  [ "${width:-0}" -ge 300 ] || fail "the object setting window is $width pixels wide"
  grep -q "^buttons inside$" "$work/report1.txt" || fail "the player buttons are cut"
  ;;
setting)
  grep -q "^typed X 123 " "$work/report1.txt" || fail "the typed value did not reach the object"
  dragged=$(sed -n 's/^dragged X \([0-9.]*\) .*/\1/p' "$work/report1.txt")
  grep -q "^undone X $dragged$" "$work/report1.txt" || fail "undo did not restore the dragged value $dragged"
  grep -q "^restored X 0$" "$work/report1.txt" || fail "the second undo did not restore X"
  ;;
emptylayer)
  grep -q "^placed layer 4 cursor 4 others 0 " "$work/report1.txt" || fail "the movie did not go to Layer5"
  grep -q "^hidden layer 6 cursor 6 layer0 shown$" "$work/report1.txt" || fail "the click on Layer7 did not hide it alone"
  ;;
figure)
  [ -f "$work/figure.tvp2" ] || fail "no project file"
  # the white circle of size 100 around the centre of the 1920 x 1080 frame
  for r in report1 report2; do
    at=$(sed -n 's/^\(figure\|reopened\) shown at //p' "$work/$r.txt")
    x=${at%% *}; y=${at##* }
    [ "${x:-0}" -ge 950 ] && [ "$x" -le 970 ] && [ "${y:-0}" -ge 530 ] && [ "$y" -le 550 ] ||
      fail "$r: the preview shows the figure at ${at:-nothing}"
  done
  grep -q "^reopened figure 円$" "$work/report2.txt" || fail "the reopened project lost the figure"
  grep -q "図形" "$work/figure.tvp2" || fail "the project does not hold the figure"
  ;;
blur)
  grep -q "^ぼかし 30: " "$work/report1.txt" || fail "the typed 範囲 did not reach the preview"
  grep -q "^undone: ぼかし 5, " "$work/report1.txt" || fail "undo did not restore 範囲"
  grep -q "^no ぼかし: " "$work/report1.txt" || fail "the second undo did not take ぼかし away"
  ! grep -q "effect.name=ぼかし" "$work/blur.tvp2" || fail "the saved project still holds ぼかし"
  ;;
scenechange)
  grep -q "^placed シーンチェンジ frames 0\.\." "$work/report1.txt" || fail "no scene change on Layer2"
  centre() { sed -n "s/^$1 frame [0-9]* centre //p" "$work/report1.txt"; }
  start=$(centre start); middle=$(centre middle); end=$(centre end)
  # black before, the cross-fade halfway, the white circle after
  [ "${start:-255}" -le 20 ] && [ "${middle:-0}" -ge 90 ] && [ "$middle" -le 170 ] && [ "${end:-0}" -ge 240 ] ||
    fail "the preview's centre went ${start:-?} ${middle:-?} ${end:-?} over the change"
  ;;
settingrows)
  [ "$(grep -c '^rows .* stray 0$' "$work/report1.txt")" = 5 ] || fail "rows of another object stay on the screen"
  grep -q "^image rows differ 0$" "$work/report1.txt" || fail "the image's rows look different the second time"
  ;;
text)
  grep -q "^typed こんにちは$" "$work/report1.txt" || fail "the typed text did not reach the object"
  grep -q "^preview white" "$work/report1.txt" || fail "the preview did not show the text"
  grep -q "^reopened こんにちは$" "$work/report2.txt" || fail "the reopened project lost the text"
  grep -q "^reopened preview white$" "$work/report2.txt" || fail "the reopened preview did not show the text"
  ;;
esac
echo "e2e $scenario: passed"
