#!/usr/bin/env bash
# Renders the SVG drawings to the PNG files the program builds in (ImageMagick; the 32 px
# toolbar images for screens of scale factor 2 with librsvg's rsvg-convert).
set -euo pipefail
cd "$(dirname "$0")"
render() { convert -background none -density 384 "$1" -resize "$2x$2" "PNG32:$3"; }
render open.svg 16 open.png
render create.svg 16 create.png
render exit.svg 16 exit.png
for name in open create exit; do rsvg-convert -w 32 -h 32 "$name.svg" -o "$name@2x.png"; done
render velmaret.svg 48 velmaret.png
render velmaret.svg 51 about.png
