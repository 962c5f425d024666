#!/usr/bin/env bash
# Makes docs/animations/<name>.png, one picture per bundled animation, each a frame that
# zorvik-render --script produced from the scene of make_scene.py (with face tracking on).
#   bash docs/animations/make_pictures.sh [BUILD_DIR]     (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stage=$(cd "${1:-$here/../../build}/stage" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_scene.py" "$work/scene.y4m"
frame=59
for name in face_crown gif_sticker text_banner snapshot bluescreen zoom \
    floating_hearts clock brb speech_bubble sparkles bunting snowfall on_air spotlight slideshow; do
    "$stage/zorvik-render" --in "$work/scene.y4m" --layout 1 --out "$work/$name.raw" \
        --frames $((frame + 1)) --face-tracking --script "$stage/scripts/$name/$name.py"
    # The last frame written, a layout 1 payload (planar 4:2:0).
    tail -c $((320 * 240 * 3 / 2)) "$work/$name.raw" > "$work/$name.yuv"
    convert -size 320x240 -sampling-factor 4:2:0 -depth 8 -colorspace sRGB "yuv:$work/$name.yuv" \
        "$here/$name.png"
done

# photo_slideshow: the user's pictures (here the slideshow's postcards), one of them chosen as
# its file dialog keeps it in its settings file (in a data folder of this run's own).
mkdir -p "$work/photos" "$work/data/zorvik/scripts/photo_slideshow"
cp "$stage/scripts/slideshow/card_"*.png "$work/photos/"
printf 'xpos: 0;\nypos: 0;\nstretch: 0;\nslideshow: 1;\n%s\n' "$work/photos/card_mountains.png" \
    > "$work/data/zorvik/scripts/photo_slideshow/.file_input.cfg"
XDG_DATA_HOME="$work/data" "$stage/zorvik-render" --in "$work/scene.y4m" --layout 1 \
    --out "$work/photo_slideshow.raw" --frames $((frame + 1)) --face-tracking \
    --script "$stage/scripts/photo_slideshow/photo_slideshow.py"
tail -c $((320 * 240 * 3 / 2)) "$work/photo_slideshow.raw" > "$work/photo_slideshow.yuv"
convert -size 320x240 -sampling-factor 4:2:0 -depth 8 -colorspace sRGB \
    "yuv:$work/photo_slideshow.yuv" "$here/photo_slideshow.png"

# typed_banner: with the text and choices its window kept from the last time (zorvik-render shows
# no windows), in a user data folder of its own.
mkdir -p "$work/data/zorvik/scripts/typed_banner"
printf 'xpos: 0;\nypos: 0;\nfont_name: DejaVu Serif;\nfont_style: 1;\nfont_size: 24;\ntext_alignment: 1;\ntext_color: 5308415;\ntext_text: Back in five minutes!' \
    > "$work/data/zorvik/scripts/typed_banner/.text_input.cfg"
XDG_DATA_HOME="$work/data" "$stage/zorvik-render" --in "$work/scene.y4m" --layout 1 \
    --out "$work/typed_banner.raw" --frames $((frame + 1)) --face-tracking \
    --script "$stage/scripts/typed_banner/typed_banner.py"
tail -c $((320 * 240 * 3 / 2)) "$work/typed_banner.raw" > "$work/typed_banner.yuv"
convert -size 320x240 -sampling-factor 4:2:0 -depth 8 -colorspace sRGB "yuv:$work/typed_banner.yuv" \
    "$here/typed_banner.png"

# now_playing: while mpv (with its MPRIS plugin, no sound output) plays a tagged track on a
# session bus of its own.
printf 'ARTIST=Anna Vek\nTITLE=Nordlicht\nALBUM=Polar\n' > "$work/tags.txt"
sox -n -r 8000 -c 1 --comment-file "$work/tags.txt" "$work/track.ogg" synth 5 sine 440
cat > "$work/now_playing.sh" <<SESSION
set -euo pipefail
mpv --no-config --ao=null --vo=null --loop-file=inf --script=/usr/lib/mpv-mpris/mpris.so \
    "$work/track.ogg" >/dev/null 2>&1 &
player=\$!
until dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.mpv /org/mpris/MediaPlayer2 \
    org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player \
    string:PlaybackStatus 2>/dev/null | grep -q Playing; do sleep 0.1; done
DISPLAY= "$stage/zorvik-render" --in "$work/scene.y4m" --layout 1 --out "$work/now_playing.raw" \
    --frames $((frame + 1)) --face-tracking --script "$stage/scripts/now_playing/now_playing.py"
kill \$player
SESSION
dbus-run-session -- bash "$work/now_playing.sh"
tail -c $((320 * 240 * 3 / 2)) "$work/now_playing.raw" > "$work/now_playing.yuv"
convert -size 320x240 -sampling-factor 4:2:0 -depth 8 -colorspace sRGB "yuv:$work/now_playing.yuv" \
    "$here/now_playing.png"
