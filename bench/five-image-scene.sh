# The benches' 1920x1080, 30 fps scene of five moving 640x360 images (two of them turning, one
# added onto what lies below), sourced by the bench scripts:
#
#   five_image_scene WORK FRAMES [SOUND]
#
# writes WORK/image0..4.png and the project WORK/scene.tvp2; with SOUND (an audio file) a sixth
# layer plays it through 音声再生 over the whole scene. The arrays describe the images for the
# peers' versions of the scene.
SOURCES=(testsrc2 smptehdbars rgbtestsrc testsrc mandelbrot)
# Per image: y offset from the frame centre, x at the first and the last frame, turn, blend.
YS=(-360 -180 0 180 360)
X0=(-800 800 -800 800 -800)
X1=(800 -800 800 -800 800)
TURN=(0 360 -360 0 0)
ADD=(0 0 0 1 0)

five_image_scene() {
  local work=$1 frames=$2 sound=${3:-}
  local last=$((frames - 1)) i
  for i in 0 1 2 3 4; do
    ffmpeg -v error -y -f lavfi -i "${SOURCES[$i]}=size=640x360" -frames:v 1 "$work/image$i.png"
  done
  # The project: one image object per layer, drawn by 標準描画.
  {
    printf '[project]\nversion=2002300\nfile=\ndisplay.scene=0\n'
    printf '[scene.0]\nscene=0\nname=Root\nvideo.width=1920\nvideo.height=1080\nvideo.rate=30\nvideo.scale=1\n'
    printf 'video.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n'
    for i in 0 1 2 3 4; do
      printf '[%d]\nlayer=%d\nframe=0,%d\n' "$i" "$i" "$last"
      printf '[%d.0]\neffect.name=画像ファイル\nファイル=%s\n' "$i" "$work/image$i.png"
      printf '[%d.1]\neffect.name=標準描画\nX=%d.00,%d.00,直線移動,0\nY=%d.00\n' "$i" "${X0[$i]}" "${X1[$i]}" "${YS[$i]}"
      if [ "${TURN[$i]}" != 0 ]; then printf 'Z軸回転=0.00,%d.00,直線移動,0\n' "${TURN[$i]}"; fi
      if [ "${ADD[$i]}" = 1 ]; then printf '合成モード=加算\n'; fi
    done
    if [ -n "$sound" ]; then
      printf '[5]\nlayer=5\nframe=0,%d\n[5.0]\neffect.name=音声ファイル\nファイル=%s\n' "$last" "$sound"
      printf '[5.1]\neffect.name=音声再生\n'
    fi
  } >"$work/scene.tvp2"
}
