#!/bin/sh
# The desktop icon, from the game's own art: the coin on a rounded tile in the game's ink blue.
# Run from anywhere; writes packaging/marlowen.png beside this script.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
art="$here/../assets/art"
convert -size 256x256 xc:none \
    -fill '#1E2430' -draw 'roundrectangle 8,8 247,247 44,44' \
    \( "$art/coin.png" -resize 192x192 \) -gravity center -composite \
    -depth 8 -strip -define png:exclude-chunks=date,time "$here/marlowen.png"
