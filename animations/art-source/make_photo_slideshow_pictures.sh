#!/usr/bin/env bash
# Draws the pictures of the photo slide show with ImageMagick: its three 74 x 60 button pictures
# in the tile style of the other animations (a photo with a play mark) and the white of the frame
# around the user's picture. The results are committed; run this again after changing one:
#   bash animations/art-source/make_photo_slideshow_pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."

convert -size 74x60 xc:none \
    -fill '#3a5a8a' -stroke '#1c2430' -strokewidth 2 -draw 'roundrectangle 2,2 71,57 11,11' \
    -stroke none -fill 'rgba(255,255,255,0.22)' -draw 'roundrectangle 5,4 68,26 9,9' \
    -fill white -stroke '#1c2430' -strokewidth 1.5 -draw 'roundrectangle 12,11 52,45 2,2' \
    -stroke none -fill '#7cc4ff' -draw 'rectangle 15,14 49,42' \
    -fill '#4f9a48' -draw 'polygon 15,42 27,26 37,36 42,31 49,38 49,42' \
    -fill '#ffe36a' -draw 'circle 41,20 41,17' \
    -fill '#ff9a4a' -stroke '#1c2430' -strokewidth 1.5 -draw 'circle 56,43 56,33' \
    -fill white -stroke none -draw 'polygon 53,38 53,48 61,43' \
    photo_slideshow/button_idle.png
convert photo_slideshow/button_idle.png -modulate 118,112 \
    -fill none -stroke '#fff4b0' -strokewidth 2 -draw 'roundrectangle 2,2 71,57 11,11' \
    photo_slideshow/button_highlighted.png
convert photo_slideshow/button_idle.png -modulate 78,100 \
    -background none -splice 0x2 -gravity south -chop 0x2 \
    photo_slideshow/button_pressed.png
convert -size 8x8 xc:'#fbfaf6' photo_slideshow/white.png

# No time stamps in the files, so that drawing them again changes nothing that did not change.
mogrify -strip -depth 8 -define png:exclude-chunk=date,time photo_slideshow/*.png
