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
if [ "$scenario" = script ]; then
  # an animation script dropped into the script folder before the first start
  mkdir -p "$XDG_CONFIG_HOME/tavrin2/Script"
  printf -- '--track0:Shift,-1000,1000,0\nobj.ox = obj.ox + obj.track0\n' >"$XDG_CONFIG_HOME/tavrin2/Script/move.anm2"
fi
if [ "$scenario" = polygon ]; then
  # a custom object that draws an orange square of its Size with obj.drawpoly, grown by the peak of
  # the scene's sound at its frame (obj.getaudio): half again at full scale
  mkdir -p "$XDG_CONFIG_HOME/tavrin2/Script"
  cat >"$XDG_CONFIG_HOME/tavrin2/Script/polygon.obj2" <<'LUA'
--track0:Size,10,400,100
local level = 1
local n, rate, pcm = obj.getaudio(nil, "audiobuffer", "pcm", 1024)
if n and n > 0 then
  local peak = 0
  for i = 1, n do peak = math.max(peak, math.abs(pcm[i])) end
  level = 1 + math.min(peak / 65536, 0.5)
end
local s = obj.track0 * level
local c = {1, 0.5, 0, 1}
obj.drawpoly({{-s, -s, 0, c[1], c[2], c[3], c[4]}, {s, -s, 0, c[1], c[2], c[3], c[4]},
              {s, s, 0, c[1], c[2], c[3], c[4]}, {-s, s, 0, c[1], c[2], c[3], c[4]}})
LUA
  # 4 s of a 440 Hz tone at half scale in both channels (a full-scale sum), 16-bit 48 kHz
  python3 - "$work/tone.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as f:
    f.setnchannels(2)
    f.setsampwidth(2)
    f.setframerate(48000)
    f.writeframes(b"".join(struct.pack("<hh", v, v) for v in
                           (int(16383 * math.sin(2 * math.pi * 440 * i / 48000)) for i in range(4 * 48000))))
PY
fi
if [ "$scenario" = timeline ] || [ "$scenario" = setting ] || [ "$scenario" = quit ] || [ "$scenario" = blur ] ||
  [ "$scenario" = shell ] || [ "$scenario" = timecurve ] || [ "$scenario" = script ] || [ "$scenario" = camera ]; then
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
if [ "$scenario" = mosaic ]; then
  # 96 x 96 in vertical stripes of 8 pixels, orange and black, by an independent writer
  python3 - "$work/stripes.png" <<'PY'
import struct, sys, zlib
w, h = 96, 96
row = b"".join((b"\xff\x80\x00" if (x // 8) % 2 == 0 else b"\x00\x00\x00") for x in range(w))
raw = b"".join(b"\x00" + row for _ in range(h))
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
      chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
fi
if [ "$scenario" = mp4 ] || [ "$scenario" = pick ]; then
  # 2 s of a test pattern with a tone, made by ffmpeg
  command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "e2e: skipped: ffmpeg is not installed"; exit 77; }
  ffmpeg -v error -f lavfi -i testsrc=duration=2:size=320x240:rate=30 -f lavfi -i sine=frequency=440:duration=2 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/movie.mp4" || { echo "e2e mp4: ffmpeg could not make the movie"; exit 1; }
fi
fail() {
  echo "e2e $scenario: FAILED: $1"
  for f in "$work"/report*.txt; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}
phases="1 2"
case "$scenario" in setting | window | emptylayer | settingrows | blur | shell | timecurve | color | mosaic | script | polygon | scenechange | mp4 | camera | repaint | pick) phases=1 ;; esac
# a file no reader takes
[ "$scenario" = shell ] && printf 'not a picture\n' >"$work/notes.xyz"
screen=1280x900x24
# these scenarios need a window manager that frames (and maximizes) the window
wm=""
if [ "$scenario" = window ] || [ "$scenario" = repaint ] || [ "$scenario" = pick ]; then
  screen=1280x720x24
  if ! command -v openbox >/dev/null; then
    echo "e2e: skipped: openbox is not installed (tools/install-deps.sh installs it)"
    exit 77
  fi
  wm=openbox
fi
# the pick scenario gives pointer and button through the X server's test extension
if [ "$scenario" = pick ] && ! ldconfig -p 2>/dev/null | grep -q 'libXtst\.so\.6'; then
  echo "e2e: skipped: libXtst is not installed (tools/install-deps.sh installs it)"
  exit 77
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
script)
  grep -q "^trust asked: " "$work/report1.txt" || fail "the script file was not offered for trust"
  grep -q "^Shift 400: moved " "$work/report1.txt" || fail "the typed track value did not move the preview"
  grep -q "move" "$work/script.tvp2" || fail "the project does not hold the script filter"
  ;;
polygon)
  grep -q "^trust asked: " "$work/report1.txt" || fail "the script file was not offered for trust"
  # 200 scene pixels wide at the frame's centre, then 400 (within the preview's scaling)
  read -r w x y <<<"$(sed -n 's/^polygon \([0-9]*\) wide at \([0-9]*\) \([0-9]*\)$/\1 \2 \3/p' "$work/report1.txt")"
  [ "${w:-0}" -ge 188 ] && [ "$w" -le 212 ] && [ "${x:-0}" -ge 948 ] && [ "$x" -le 972 ] &&
    [ "${y:-0}" -ge 528 ] && [ "$y" -le 552 ] || fail "the preview shows the square ${w:-0} wide at ${x:-?} ${y:-?}"
  w=$(sed -n 's/^Size 200: \([0-9]*\) wide.*/\1/p' "$work/report1.txt")
  [ "${w:-0}" -ge 380 ] && [ "$w" -le 420 ] || fail "the typed Size gave a square ${w:-0} wide"
  grep -q "^sound placed " "$work/report1.txt" || fail "the dropped sound file made no object on Layer2"
  # the tone's level grows the square half again (600 of 400) in a frame the player presented
  w=$(sed -n 's/^playing frame [0-9]*: \([0-9]*\) wide$/\1/p' "$work/report1.txt")
  [ "${w:-0}" -ge 560 ] && [ "$w" -le 640 ] || fail "the played frame shows the square ${w:-0} wide"
  grep -q "^no script error logged$" "$work/report1.txt" || fail "a script error was logged"
  grep -q "polygon" "$work/polygon.tvp2" || fail "the project does not hold the custom object"
  ;;
blur)
  grep -q "^ぼかし 30: " "$work/report1.txt" || fail "the typed 範囲 did not reach the preview"
  grep -q "^undone: ぼかし 5, " "$work/report1.txt" || fail "undo did not restore 範囲"
  grep -q "^no ぼかし: " "$work/report1.txt" || fail "the second undo did not take ぼかし away"
  ! grep -q "effect.name=ぼかし" "$work/blur.tvp2" || fail "the saved project still holds ぼかし"
  ;;
mosaic)
  grep -q "^モザイク 4: " "$work/report1.txt" || fail "the typed サイズ did not reach the preview"
  grep -q "^undone: モザイク 12, " "$work/report1.txt" || fail "undo did not restore サイズ"
  grep -q "^no モザイク: " "$work/report1.txt" || fail "the second undo did not take モザイク away"
  ! grep -q "effect.name=モザイク" "$work/mosaic.tvp2" || fail "the saved project still holds モザイク"
  ;;
scenechange)
  grep -q "^placed シーンチェンジ frames 0\.\." "$work/report1.txt" || fail "no scene change on Layer2"
  centre() { sed -n "s/^$1 frame [0-9]* centre //p" "$work/report1.txt"; }
  start=$(centre start); middle=$(centre middle); end=$(centre end)
  # black before, the cross-fade halfway, the white circle after
  [ "${start:-255}" -le 20 ] && [ "${middle:-0}" -ge 90 ] && [ "$middle" -le 170 ] && [ "${end:-0}" -ge 240 ] ||
    fail "the preview's centre went ${start:-?} ${middle:-?} ${end:-?} over the change"
  ;;
camera)
  grep -q "^placed カメラ制御$" "$work/report1.txt" || fail "no camera on Layer1"
  far=$(sed -n 's/^Z -1024: \([0-9]*\) pixels$/\1/p' "$work/report1.txt")
  near=$(sed -n 's/^Z -256: \([0-9]*\) pixels$/\1/p' "$work/report1.txt")
  # four times as near: about sixteen times the area
  [ -n "$far" ] && [ -n "$near" ] && [ "$near" -ge $((far * 8)) ] ||
    fail "the preview's orange went from ${far:-?} to ${near:-?} pixels as the camera came nearer"
  grep -q "^Z=-256" "$work/camera.tvp2" || fail "the saved project lost the camera's Z"
  ;;
settingrows)
  [ "$(grep -c '^rows .* stray 0$' "$work/report1.txt")" = 5 ] || fail "rows of another object stay on the screen"
  grep -q "^image rows differ 0$" "$work/report1.txt" || fail "the image's rows look different the second time"
  ;;
timecurve)
  grep -q "^time window on X " "$work/report1.txt" || fail "the movement menu did not show the time-curve window on X"
  grep -q "^bent " "$work/report1.txt" || fail "the drag did not bend the curve"
  grep -q "^cursor .* preview .* curve " "$work/report1.txt" || fail "the preview did not follow the bent curve"
  grep -q "^playing from " "$work/report1.txt" && grep -q "^stopped after moving$" "$work/report1.txt" ||
    fail "playback did not run and stop"
  grep -q "直線移動(時間制御)" "$work/timecurve.tvp2" || fail "the saved project lost the time-control movement"
  ;;
repaint)
  # fifteen changes: four windows shown and closed, the log shown, floated, its frame resized, docked
  # again, the window maximized and restored, the log closed
  checked=$(grep -c ": margin uneven [0-9]*, stale [0-9]* at " "$work/report1.txt")
  clean=$(grep -c ": margin uneven 0, stale 0 at " "$work/report1.txt")
  [ "$checked" -eq 15 ] || fail "$checked of the fifteen changes were checked"
  [ "$clean" -eq "$checked" ] || fail "old pixels stayed on the screen after $((checked - clean)) changes"
  ;;
pick)
  grep -q "^scene 1280x720$" "$work/report1.txt" || fail "the scene is not 1280x720"
  # five presses: at the circle's centre and 12 pixels from it on each side
  [ "$(grep -c "^press .*: circle [1-9][0-9.]* movie 0$" "$work/report1.txt")" -eq 5 ] ||
    fail "a drag on the focused circle did not move it alone"
  grep -q "^resting press: circle [1-9][0-9.]* movie 0 moved down$" "$work/report1.txt" ||
    fail "a press without a move after the circle came under the pointer did not take the circle"
  ;;
color)
  grep -q "^text ffffff$" "$work/report1.txt" || fail "the text was not white at first"
  grep -q "^picked ff0000 preview red true$" "$work/report1.txt" || fail "the pick in the circle did not reach the preview"
  grep -q "^undone ffffff window ffffff$" "$work/report1.txt" || fail "undo did not restore the colour"
  ;;
text)
  grep -q "^typed こんにちは$" "$work/report1.txt" || fail "the typed text did not reach the object"
  grep -q "^preview white" "$work/report1.txt" || fail "the preview did not show the text"
  grep -q "^reopened こんにちは$" "$work/report2.txt" || fail "the reopened project lost the text"
  grep -q "^reopened preview white$" "$work/report2.txt" || fail "the reopened preview did not show the text"
  ;;
shell)
  grep -q "^key cell K$" "$work/report1.txt" || fail "the key cell did not take K"
  grep -q "^K showed the log window$" "$work/report1.txt" || fail "K did not show the log window"
  grep -q "^error box .*notes.xyz" "$work/report1.txt" || fail "the refusal did not name the file"
  grep -q "^log line .*notes.xyz" "$work/report1.txt" || fail "the log window did not name the refused file"
  grep -q "^log line このファイルには対応していません" "$work/report1.txt" || fail "the log window did not give the reason"
  grep -q "^typed k kept the log window$" "$work/report1.txt" || fail "typed text ran a shortcut"
  grep -q "^list focused the image on layer 1$" "$work/report1.txt" || fail "the object list did not find the image"
  grep -rqa --include=keyboard.ini "^code=75" "$XDG_CONFIG_HOME" || fail "keyboard.ini does not hold the new key"
  ;;
mp4)
  grep -q "^placed 動画ファイル frames 0\.\..* reader FFmpeg Media File Reader$" "$work/report1.txt" ||
    fail "the movie did not become a movie object read by the FFmpeg reader"
  grep -q "^preview lit " "$work/report1.txt" || fail "the preview did not show the movie"
  grep -q "^playing from " "$work/report1.txt" && grep -q "^stopped after moving$" "$work/report1.txt" ||
    fail "playback did not run and stop"
  grep -q "^exported " "$work/report1.txt" || fail "the export did not end"
  [ -s "$work/out.mp4" ] || fail "no out.mp4"
  streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$work/out.mp4" | sort | tr '\n' ' ')
  [ "$streams" = "aac h264 " ] || fail "out.mp4 holds the streams: $streams"
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/out.mp4")
  awk -v d="${duration:-0}" 'BEGIN { exit !(d >= 1.8 && d <= 2.3) }' || fail "out.mp4 lasts $duration s, the movie 2 s"
  # the movie's picture and its tone, not black frames and silence
  ymax=$(ffmpeg -v error -ss 1 -i "$work/out.mp4" -frames:v 1 -vf signalstats,metadata=print:key=lavfi.signalstats.YMAX:file=- \
    -f null - | sed -n 's/^lavfi.signalstats.YMAX=//p' | head -1)
  [ "${ymax:-0}" -ge 150 ] || fail "the exported picture is dark (brightest luma ${ymax:-none})"
  peak=$(ffmpeg -i "$work/out.mp4" -vn -af volumedetect -f null - 2>&1 | sed -n 's/.*max_volume: \(-*[0-9.]*\) dB/\1/p')
  awk -v p="${peak:--999}" 'BEGIN { exit !(p > -40) }' || fail "the exported sound is silent (peak ${peak:-none} dB)"
  ;;
esac
echo "e2e $scenario: passed"
