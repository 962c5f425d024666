#!/usr/bin/env bash
# Draws the pictures of the second set of bundled animations with ImageMagick: floating hearts,
# the clock, the "be right back" card, the speech bubble, the rainbow sparkles, the party
# bunting, the snowfall, the "live" badge, the spotlight, the slideshow, the sticky note and the
# now-playing plate. Each gets its three 74 x 60 button pictures in the same tile style as the
# first set (make_pictures.sh) and the pictures its script shows. The results are committed; run
# this again after changing a picture:
#   bash animations/art-source/make_more_pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."

source art-source/button_tile.sh

# The outline of a heart in a 64 x 56 box.
HEART='M 32,53 C 12,38 3,28 3,17 C 3,8 10,3 18,3 C 24,3 29,7 32,12 C 35,7 40,3 46,3 C 54,3 61,8 61,17 C 61,28 52,38 32,53 Z'

# Floating hearts: one heart picture, drawn many times.
convert -size 64x56 xc:none \
    -fill '#ff3366' -stroke '#9c0f3c' -strokewidth 2.5 -draw "path '$HEART'" \
    -stroke none -fill 'rgba(255,255,255,0.55)' -draw 'ellipse 19,16 7,5 0,360' \
    -fill 'rgba(255,255,255,0.8)' -draw 'circle 14,13 14,11' \
    floating_hearts/heart.png
button floating_hearts '#8a2350' \
    -fill '#ff3366' -stroke white -strokewidth 2 \
    -draw "translate 14,11 scale 0.72,0.72 path '$HEART'" \
    -stroke none -fill 'rgba(255,255,255,0.6)' -draw 'ellipse 27,22 5,3.5 0,360' \
    -fill '#ff8fb0' -stroke white -strokewidth 1 \
    -draw "translate 50,6 scale 0.28,0.28 path '$HEART'"

# The clock: a translucent plate in a corner behind the time.
convert -size 124x48 xc:none \
    -fill 'rgba(10,16,28,0.74)' -stroke 'rgba(255,255,255,0.45)' -strokewidth 1.5 \
    -draw 'roundrectangle 1,1 122,46 12,12' \
    clock/plate.png
button clock '#12807e' \
    -fill '#f6f8fa' -stroke '#1c2430' -strokewidth 2 -draw 'circle 37,31 37,11' \
    -stroke '#1c2430' -strokewidth 1.5 \
    -draw 'line 37,13 37,16' -draw 'line 37,46 37,49' -draw 'line 19,31 22,31' \
    -draw 'line 52,31 55,31' \
    -strokewidth 3 -draw 'line 37,31 37,18' -strokewidth 2.5 -draw 'line 37,31 47,36' \
    -stroke none -fill '#e03a3a' -draw 'circle 37,31 37,28.5'

# "Be right back": a card that covers the picture, with a cup of coffee; its steam rises.
convert -size 320x240 gradient:'#34466a'-'#131a2a' \
    -fill 'rgba(255,255,255,0.05)' -draw 'circle 160,70 160,-10' \
    -fill '#d9d2c6' -stroke '#7a6a58' -strokewidth 2 -draw 'ellipse 160,118 46,8 0,360' \
    -fill '#f4efe6' -stroke '#7a6a58' -strokewidth 2.5 \
    -draw 'path "M 128,72 L 192,72 C 192,100 184,114 160,114 C 136,114 128,100 128,72 Z"' \
    -fill none -strokewidth 6 -stroke '#7a6a58' -draw 'ellipse 196,86 11,11 270,110' \
    -strokewidth 3 -stroke '#f4efe6' -draw 'ellipse 196,86 11,11 270,110' \
    -fill '#6b3e22' -stroke '#7a6a58' -strokewidth 2 -draw 'ellipse 160,73 31,5 0,360' \
    -fill '#a8683c' -stroke none -draw 'ellipse 156,72 10,1.8 0,360' \
    brb/card.png
convert -size 40x56 xc:none -fill none -stroke 'rgba(255,255,255,0.75)' -strokewidth 4 \
    -draw 'path "M 14,54 C 4,44 24,36 14,26 C 6,18 22,10 16,2"' \
    -draw 'path "M 30,54 C 22,46 38,38 30,30 C 24,24 34,18 31,12"' \
    -blur 0x1 brb/steam.png
button brb '#b0642a' \
    -fill '#f4efe6' -stroke '#1c2430' -strokewidth 2 \
    -draw 'path "M 20,24 L 48,24 C 48,40 44,47 34,47 C 24,47 20,40 20,24 Z"' \
    -fill none -strokewidth 5 -stroke '#1c2430' -draw 'ellipse 50,32 6,6 270,110' \
    -strokewidth 2.5 -stroke '#f4efe6' -draw 'ellipse 50,32 6,6 270,110' \
    -fill '#6b3e22' -stroke '#1c2430' -strokewidth 1.5 -draw 'ellipse 34,24 14,2.5 0,360' \
    -fill none -stroke 'rgba(255,255,255,0.9)' -strokewidth 2 \
    -draw 'path "M 29,19 C 25,15 33,12 29,7"' -draw 'path "M 39,19 C 35,15 43,12 39,7"'

# The speech bubble: white with a dark outline; its tail points down to the left.
convert -size 160x104 xc:none \
    -fill white -stroke '#1c2430' -strokewidth 3 -draw 'polygon 34,66 12,100 66,70' \
    -draw 'roundrectangle 3,3 156,76 24,24' \
    -stroke none -draw 'polygon 36,64 17,93 64,68' \
    speech_bubble/bubble.png
button speech_bubble '#2c68c4' \
    -fill white -stroke '#1c2430' -strokewidth 2 -draw 'polygon 22,40 14,53 36,42' \
    -draw 'roundrectangle 10,12 63,44 12,12' -stroke none -draw 'polygon 23,38 17,49 34,41' \
    -fill '#1c2430' -draw 'circle 25,28 25,25' -draw 'circle 37,28 37,25' \
    -draw 'circle 49,28 49,25'

# Rainbow sparkles: a translucent rainbow across the top and a four-pointed sparkle.
rainbow=()
radius=176
for colour in '#ff2020' '#ff8c00' '#ffe000' '#20c040' '#2080ff' '#4b2cc8' '#9a30d0'; do
    rainbow+=(-stroke "$colour" -draw "ellipse 160,190 $radius,$((radius - 40)) 180,360")
    radius=$((radius - 9))
done
convert -size 320x160 xc:none -fill none -strokewidth 9.5 "${rainbow[@]}" \
    -blur 0x1.2 -channel A -evaluate multiply 0.62 -fx "u*min(1,(h-j)/70)" +channel \
    sparkles/rainbow.png
convert -size 48x48 xc:none \
    -fill 'rgba(255,200,40,0.7)' -draw 'circle 24,24 24,13' -blur 0x4 \
    -fill '#ffd23a' -draw 'polygon 24,0 29,19 48,24 29,29 24,48 19,29 0,24 19,19' \
    -fill white -stroke none \
    -draw 'polygon 24,1 28,20 47,24 28,28 24,47 20,28 1,24 20,20' \
    -fill '#fffbd0' -draw 'circle 24,24 24,20' \
    sparkles/sparkle.png
button sparkles '#233a78' \
    -fill none -strokewidth 4 \
    -stroke '#ff3030' -draw 'ellipse 37,45 27,27 180,360' \
    -stroke '#ffd000' -draw 'ellipse 37,45 23,23 180,360' \
    -stroke '#30c050' -draw 'ellipse 37,45 19,19 180,360' \
    -stroke '#3090ff' -draw 'ellipse 37,45 15,15 180,360' \
    -fill white -stroke none \
    -draw 'translate 56,16 polygon 0,-10 2,-2 10,0 2,2 0,10 -2,2 -10,0 -2,-2' \
    -draw 'translate 17,20 polygon 0,-6 1.2,-1.2 6,0 1.2,1.2 0,6 -1.2,1.2 -6,0 -1.2,-1.2'

# Party bunting: pennants in five colours on a cord, each a triangle with a folded hem.
for pair in red:'#e8384f' orange:'#f39c27' yellow:'#f7d33c' green:'#3dbb63' blue:'#3b8fe6'; do
    name=${pair%%:*}
    colour=${pair#*:}
    convert -size 40x52 xc:none \
        -fill "$colour" -stroke 'rgba(0,0,0,0.35)' -strokewidth 1.5 -draw 'polygon 2,4 38,4 20,50' \
        -stroke none -fill 'rgba(255,255,255,0.30)' -draw 'polygon 2,4 38,4 35,10 5,10' \
        -fill 'rgba(255,255,255,0.22)' -draw 'polygon 9,12 20,12 19,34' \
        "bunting/pennant_$name.png"
done
convert -size 16x3 xc:'#5a4636' bunting/cord.png
button bunting '#6b4a7a' \
    -fill none -stroke '#3a2a20' -strokewidth 2 -draw 'path "M 6,16 Q 37,34 68,16"' \
    -stroke 'rgba(0,0,0,0.35)' -strokewidth 1 \
    -fill '#e8384f' -draw 'polygon 9,18 23,23 13,40' \
    -fill '#f7d33c' -draw 'polygon 24,23 37,25 31,45' \
    -fill '#3dbb63' -draw 'polygon 38,25 51,23 44,45' \
    -fill '#3b8fe6' -draw 'polygon 52,23 65,18 61,40'

# Snowfall: a six-armed snowflake with a soft glow, and a bank of snow for the bottom edge.
flake=()
for angle in 0 60 120; do
    flake+=(-draw "translate 16,16 rotate $angle line 0,-13 0,13"
            -draw "translate 16,16 rotate $angle line 0,-8 -4,-11 line 0,-8 4,-11"
            -draw "translate 16,16 rotate $angle line 0,8 -4,11 line 0,8 4,11")
done
convert -size 32x32 xc:none -fill 'rgba(255,255,255,0.35)' -draw 'circle 16,16 16,7' -blur 0x3 \
    -fill none -stroke white -strokewidth 2 "${flake[@]}" \
    -fill white -stroke none -draw 'circle 16,16 16,13.5' \
    snowfall/snowflake.png
convert -size 320x40 xc:none -fill '#f4f8ff' -stroke '#c9d8ec' -strokewidth 1.5 \
    -draw 'path "M 0,16 C 40,4 70,22 110,12 C 150,2 180,20 220,10 C 260,2 290,18 320,8 L 320,40 L 0,40 Z"' \
    -stroke none -fill 'rgba(190,210,240,0.55)' \
    -draw 'path "M 0,30 C 50,22 90,34 140,26 C 190,20 250,34 320,24 L 320,40 L 0,40 Z"' \
    snowfall/snowbank.png
button snowfall '#3a6ea8' \
    -fill '#f4f8ff' -stroke '#c9d8ec' -strokewidth 1 \
    -draw 'path "M 7,54 C 12,44 24,48 34,45 C 46,41 60,44 67,54 Z"' \
    -fill none -stroke white -strokewidth 2.5 \
    -draw 'translate 37,24 line 0,-15 0,15' -draw 'translate 37,24 rotate 60 line 0,-15 0,15' \
    -draw 'translate 37,24 rotate 120 line 0,-15 0,15' \
    -strokewidth 2 -draw 'translate 37,24 line 0,-9 -4,-13 line 0,-9 4,-13 line 0,9 -4,13 line 0,9 4,13' \
    -draw 'translate 37,24 rotate 60 line 0,-9 -4,-13 line 0,-9 4,-13 line 0,9 -4,13 line 0,9 4,13' \
    -draw 'translate 37,24 rotate 120 line 0,-9 -4,-13 line 0,-9 4,-13 line 0,9 -4,13 line 0,9 4,13' \
    -fill white -stroke none -draw 'circle 14,14 14,12' -draw 'circle 60,18 60,16' \
    -draw 'circle 56,36 56,34.5' -draw 'circle 15,36 15,34.5'

# On air: a red badge with a white rim for the word LIVE, and the white dot that pulses on it.
convert -size 92x34 xc:none \
    -fill '#d81e2c' -stroke 'rgba(255,255,255,0.9)' -strokewidth 2 \
    -draw 'roundrectangle 1,1 90,32 9,9' \
    -stroke none -fill 'rgba(255,255,255,0.18)' -draw 'roundrectangle 4,3 87,14 6,6' \
    on_air/badge.png
convert -size 16x16 xc:none -fill white -draw 'circle 8,8 8,2' on_air/dot.png
button on_air '#a0161f' \
    -fill '#ff3340' -stroke white -strokewidth 2 -draw 'roundrectangle 8,17 65,43 7,7' \
    -fill white -stroke none -draw 'circle 18,30 18,26' \
    -font DejaVu-Sans-Bold -pointsize 14 -fill white -annotate +25+36 'LIVE'

# Spotlight: a dark veil with a soft round opening in the middle, 240 x 240 (no larger than the
# smallest frame, so that it is never scaled down when loaded); the script stretches it.
convert -size 240x240 xc:'#060810' -alpha set -channel A \
    -fx 'min(1,max(0,(hypot(i-119.5,j-119.5)-19)/24))' \
    -fx '0.86*u*u*(3-2*u)' +channel \
    spotlight/veil.png
button spotlight '#2a2a3a' \
    -fill 'rgba(255,240,190,0.30)' -stroke none -draw 'polygon 30,6 44,6 58,50 16,50' \
    -fill '#fff0b8' -draw 'ellipse 37,50 21,5 0,360' \
    -fill '#3a3a4a' -stroke '#1c2430' -strokewidth 1.5 -draw 'roundrectangle 28,4 46,12 3,3'

# Slideshow: four postcards of places, each shown in a white frame.
convert -size 160x120 gradient:'#ff9a4a'-'#ffd86a' \
    -fill '#ffef9a' -draw 'circle 80,78 80,58' \
    -fill '#2a6fb0' -draw 'rectangle 0,80 160,120' \
    -fill 'rgba(255,240,160,0.6)' -draw 'rectangle 62,86 98,89' -draw 'rectangle 70,96 90,98' \
    slideshow/card_sunset.png
convert -size 160x120 gradient:'#7cc4ff'-'#e6f4ff' \
    -fill '#6a7a8c' -draw 'polygon 0,100 50,30 100,100' -fill '#8797a8' -draw 'polygon 50,100 110,22 160,100' \
    -fill white -draw 'polygon 50,30 40,44 60,44' -draw 'polygon 110,22 98,38 122,38' \
    -fill '#4f9a48' -draw 'rectangle 0,96 160,120' \
    slideshow/card_mountains.png
convert -size 160x120 gradient:'#141a3a'-'#3a2a60' \
    -fill '#f4f0c8' -draw 'circle 128,24 128,14' \
    -fill '#0c0e1c' -draw 'rectangle 8,60 34,120' -draw 'rectangle 38,40 62,120' \
    -draw 'rectangle 66,70 92,120' -draw 'rectangle 96,50 122,120' -draw 'rectangle 126,76 152,120' \
    -fill '#ffd45a' -draw 'rectangle 14,70 18,74' -draw 'rectangle 24,84 28,88' \
    -draw 'rectangle 44,50 48,54' -draw 'rectangle 52,66 56,70' -draw 'rectangle 44,90 48,94' \
    -draw 'rectangle 72,80 76,84' -draw 'rectangle 102,60 106,64' -draw 'rectangle 112,78 116,82' \
    -draw 'rectangle 132,86 136,90' -draw 'rectangle 142,100 146,104' \
    slideshow/card_city.png
convert -size 160x120 gradient:'#bfe8c0'-'#f2fbe8' \
    -fill '#2f7a3a' -draw 'polygon 20,100 40,30 60,100' -draw 'polygon 60,104 84,20 108,104' \
    -draw 'polygon 104,100 126,36 148,100' \
    -fill '#6b4a2a' -draw 'rectangle 37,100 43,110' -draw 'rectangle 81,104 87,114' \
    -draw 'rectangle 123,100 129,110' \
    -fill '#7cbf5a' -draw 'rectangle 0,108 160,120' \
    slideshow/card_forest.png
convert -size 8x8 xc:'#fbfaf6' slideshow/frame.png
button slideshow '#5a6a3a' \
    -fill white -stroke '#1c2430' -strokewidth 1.5 -draw 'rotate -6 roundrectangle 12,16 48,46 2,2' \
    -draw 'rotate 5 roundrectangle 26,6 62,36 2,2' \
    -fill '#ff9a4a' -stroke none -draw 'rotate 5 rectangle 29,9 59,27' \
    -fill '#2a6fb0' -draw 'rotate 5 rectangle 29,22 59,27' -fill '#ffef9a' -draw 'rotate 5 circle 44,22 44,18'

# Sticky note: a yellow note with a curled corner, its shadow and a red pin.
convert -size 132x116 xc:none \
    -fill 'rgba(0,0,0,0.28)' -draw 'polygon 8,10 128,8 126,112 12,114' -blur 0x3 \
    -fill '#ffe873' -stroke '#d8b83a' -strokewidth 1 \
    -draw 'polygon 4,4 124,4 124,90 100,110 4,110' \
    -fill '#f0cf4a' -draw 'polygon 124,90 100,110 104,92' \
    -stroke none -fill 'rgba(255,255,255,0.25)' -draw 'rectangle 6,6 122,20' \
    -fill 'rgba(0,0,0,0.25)' -draw 'circle 66,12 66,6' \
    -fill '#e03a3a' -stroke '#8a1a1a' -strokewidth 1 -draw 'circle 64,10 64,4' \
    -fill 'rgba(255,255,255,0.7)' -stroke none -draw 'circle 62,8 62,6.5' \
    sticky_note/note.png
button sticky_note '#8a6a1a' \
    -fill '#ffe873' -stroke '#1c2430' -strokewidth 1.5 -draw 'polygon 18,10 56,10 56,40 46,50 18,50' \
    -fill '#f0cf4a' -draw 'polygon 56,40 46,50 48,42' \
    -stroke '#6a5a3a' -strokewidth 1.5 -draw 'line 23,24 50,24' -draw 'line 23,31 50,31' \
    -draw 'line 23,38 42,38' \
    -fill '#e03a3a' -stroke '#1c2430' -strokewidth 1 -draw 'circle 37,13 37,9'

# No time stamps in the files, so that drawing them again changes nothing that did not change.
mogrify -strip -depth 8 -define png:exclude-chunk=date,time \
    floating_hearts/*.png clock/*.png brb/*.png speech_bubble/*.png sparkles/*.png bunting/*.png \
    snowfall/*.png on_air/*.png spotlight/*.png slideshow/*.png sticky_note/*.png

# Now playing: a dark translucent plate across the top for the note and the track, and a button
# with two beamed notes.
convert -size 288x30 xc:none \
    -fill 'rgba(12,14,30,0.78)' -stroke 'rgba(255,210,90,0.7)' -strokewidth 1.5 \
    -draw 'roundrectangle 1,1 286,28 10,10' \
    now_playing/plate.png
button now_playing '#5a3a9a' \
    -fill '#ffd25a' -stroke '#1c2430' -strokewidth 1.5 \
    -draw 'ellipse 25,43 7,5 0,360' -draw 'ellipse 49,39 7,5 0,360' \
    -stroke none -draw 'rectangle 30,16 33,43' -draw 'rectangle 54,12 57,39' \
    -draw 'polygon 30,16 57,10 57,17 30,23'

# Your banner: a dark translucent band (stretched across the picture) and a button with "Ab" and
# a text cursor.
convert -size 64x16 xc:none \
    -fill 'rgba(10,16,34,0.72)' -stroke 'rgba(255,240,120,0.55)' -strokewidth 1 \
    -draw 'roundrectangle 0,0 63,15 6,6' \
    typed_banner/band.png
button typed_banner '#2f6f9f' \
    -font DejaVu-Sans-Bold -pointsize 26 -fill white -stroke '#1c2430' -strokewidth 1 \
    -gravity center -annotate -6+2 'Ab' \
    -gravity northwest -stroke none -fill '#ffe873' -draw 'rectangle 52,16 55,46'
mogrify -strip -depth 8 -define png:exclude-chunk=date,time typed_banner/*.png
# The now-playing pictures keep the 16 bits a channel they were first drawn with.
mogrify -define png:exclude-chunk=date,time now_playing/*.png
