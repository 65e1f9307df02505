#!/bin/sh
# The desktop icons: every hicolor size the menus ask for, rendered from marlowen.svg (the coin
# of the game's art on a rounded tile in its ink blue) with rsvg-convert (Debian's
# librsvg2-bin). Run from anywhere; writes icons/marlowen-SIZE.png and marlowen.png beside this
# script. The PNGs are committed, so a build needs no SVG renderer.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
for size in 16 22 24 32 48 64 128 256 512; do
    rsvg-convert -w "$size" -h "$size" "$here/marlowen.svg" -o "$here/icons/marlowen-$size.png"
done
cp "$here/icons/marlowen-256.png" "$here/marlowen.png"
