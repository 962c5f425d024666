#!/usr/bin/env bash
# Draws the pictures of the bundled animations with ImageMagick: each animation's three 74 x 60
# button pictures (idle, highlighted, pressed) and the pictures the scripts show. The results are
# committed; run this again after changing a picture:  bash animations/art-source/make_pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."

source art-source/button_tile.sh

text_glyph() {  # text_glyph TEXT SIZE
    echo -font DejaVu-Sans-Bold -pointsize "$2" -fill white -stroke '#1c2430' -strokewidth 1 \
        -gravity center -annotate +0+2 "$1"
}

# A picture that follows the face: a crown.
convert -size 128x80 xc:none \
    -fill '#f5c518' -stroke '#8a5a00' -strokewidth 3 \
    -draw 'polygon 6,74 6,22 34,46 64,6 94,46 122,22 122,74' \
    -fill '#e0303a' -stroke '#6a0010' -strokewidth 2 -draw 'circle 64,50 64,40' \
    -fill '#30a0e0' -draw 'circle 30,60 30,53' -draw 'circle 98,60 98,53' \
    -fill '#fff3a0' -stroke none -draw 'circle 64,8 64,3' -draw 'circle 6,22 6,17' \
    -draw 'circle 122,22 122,17' \
    face_crown/crown.png
button face_crown '#d99a1a' -fill '#f5c518' -stroke '#5a3a00' -strokewidth 2 \
    -draw 'polygon 17,44 17,20 28,31 37,13 46,31 57,20 57,44'

# An animated GIF sticker: a star that turns and pulses, eight frames.
frames=()
for i in 0 1 2 3 4 5 6 7; do
    angle=$((i * 9))
    percent=$(( i < 4 ? 88 + i * 4 : 116 - i * 4 ))
    scale=$(printf '%d.%02d' $((percent / 100)) $((percent % 100)))
    convert -size 96x96 xc:none \
        -fill '#ffd84a' -stroke '#c07000' -strokewidth 3 \
        -draw "translate 48,48 rotate $angle scale $scale,$scale polygon 0,-44 11,-14 42,-14 17,5 27,36 0,17 -27,36 -17,5 -42,-14 -11,-14" \
        -fill '#fff7c0' -stroke none -draw "translate 48,48 rotate $angle circle 0,0 0,9" \
        "/tmp/zorvik_star_$i.png"
    frames+=("/tmp/zorvik_star_$i.png")
done
convert -delay 8 -dispose background -loop 0 "${frames[@]}" gif_sticker/star.gif
rm -f "${frames[@]}"
button gif_sticker '#7a4fd0' -fill '#ffd84a' -stroke '#8a5000' -strokewidth 2 \
    -draw 'translate 37,31 polygon 0,-21 5,-7 20,-7 8,2 13,17 0,8 -13,17 -8,2 -20,-7 -5,-7'

# A text banner: the translucent band behind the text.
convert -size 8x8 xc:'rgba(10,20,40,0.6)' text_banner/band.png
button text_banner '#2f8f5b' $(text_glyph 'Hi!' 24)

# A snapshot effect: white for the flash and the photo's border.
convert -size 8x8 xc:white snapshot/white.png
button snapshot '#4a5a70' -fill '#dde4ee' -stroke '#1c2430' -strokewidth 2 \
    -draw 'roundrectangle 16,20 58,46 4,4' -draw 'rectangle 28,15 40,20' \
    -fill '#30a0e0' -draw 'circle 37,33 37,25' -fill '#ffffff' -stroke none -draw 'circle 34,30 34,28'

# A blue-screen background replacement: a beach behind the user.
convert -size 320x240 gradient:'#5bb8ff'-'#dff3ff' \
    \( -size 320x90 gradient:'#1d79c4'-'#49b4e8' \) -geometry +0+130 -composite \
    \( -size 320x40 gradient:'#f3dc9a'-'#e2bf6c' \) -geometry +0+200 -composite \
    -fill '#ffe25a' -draw 'circle 262,52 262,26' \
    -fill 'rgba(255,255,255,0.85)' -draw 'ellipse 70,50 34,12 0,360' -draw 'ellipse 100,44 26,12 0,360' \
    bluescreen/beach.png
button bluescreen '#1d79c4' -fill '#f3dc9a' -stroke none -draw 'rectangle 8,40 65,54' \
    -fill '#ffe25a' -draw 'circle 56,16 56,10' \
    -fill '#1c2430' -draw 'circle 31,22 31,14' -draw 'roundrectangle 22,30 40,52 5,5'

# A zoom-only animation.
button zoom '#c0392b' -fill none -stroke white -strokewidth 5 -draw 'circle 32,27 32,14' \
    -draw 'line 41,37 55,50'

# No time stamps or other metadata in the files, so that drawing them again changes only what
# was changed.
for folder in face_crown gif_sticker text_banner snapshot bluescreen zoom; do
    mogrify -strip -define png:exclude-chunks=date,time "$folder"/*.png
done
