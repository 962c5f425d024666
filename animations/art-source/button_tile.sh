# Sourced by the art-source scripts (from the animations folder): the button pictures every
# bundled animation shares the style of.

# button FOLDER COLOUR DRAW...: the three 74 x 60 states of a rounded tile with a glyph on it (the
# DRAW arguments of ImageMagick's convert).
button() {
    local folder=$1 colour=$2
    shift 2
    # idle: the tile with a soft top light
    convert -size 74x60 xc:none \
        -fill "$colour" -stroke '#1c2430' -strokewidth 2 -draw 'roundrectangle 2,2 71,57 11,11' \
        -stroke none -fill 'rgba(255,255,255,0.22)' -draw 'roundrectangle 5,4 68,26 9,9' \
        "$@" "$folder/button_idle.png"
    # highlighted: brighter, with a light rim
    convert "$folder/button_idle.png" -modulate 118,112 \
        -fill none -stroke '#fff4b0' -strokewidth 2 -draw 'roundrectangle 2,2 71,57 11,11' \
        "$folder/button_highlighted.png"
    # pressed: darker and pushed down by two pixels
    convert "$folder/button_idle.png" -modulate 78,100 \
        -background none -splice 0x2 -gravity south -chop 0x2 \
        "$folder/button_pressed.png"
}
