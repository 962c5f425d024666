#!/usr/bin/env bash
# Draws the button pictures of the bundled Flash animations (flash_ticker, flash_traffic_light)
# with ImageMagick, in the style of make_pictures.sh, and writes their movies with the SWF writer
# of the test tree. The results are committed; run this again after changing one:
#   bash animations/art-source/make_flash_pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."

source art-source/button_tile.sh

button flash_ticker '#3a4a6a' -stroke none -fill 'rgba(0,0,0,0.6)' -draw 'rectangle 8,36 65,50' \
    -fill '#ffd200' -draw 'rectangle 30,39 44,47'
button flash_traffic_light '#3a4a6a' -stroke none -fill '#282828' -draw 'roundrectangle 27,6 46,54 4,4' \
    -fill '#e61e1e' -draw 'circle 36,14 36,19' -fill '#fac800' -draw 'circle 36,30 36,35' \
    -fill '#1ec83c' -draw 'circle 36,46 36,51'
# No time stamps in the files, so that drawing them again changes nothing that did not change.
mogrify -define png:exclude-chunk=date,time flash_ticker/*.png flash_traffic_light/*.png

python3 ../tests/support/swf_writer.py ticker flash_ticker/movie.swf
python3 ../tests/support/swf_writer.py traffic_light flash_traffic_light/movie.swf
