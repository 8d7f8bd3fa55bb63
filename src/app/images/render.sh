#!/usr/bin/env bash
# Renders the SVG drawings to the PNG files the program builds in (ImageMagick).
set -euo pipefail
cd "$(dirname "$0")"
render() { convert -background none -density 384 "$1" -resize "$2x$2" "PNG32:$3"; }
render open.svg 16 open.png
render create.svg 16 create.png
render exit.svg 16 exit.png
render velmaret.svg 48 velmaret.png
render velmaret.svg 51 about.png
