#!/usr/bin/env bash
# Renders the bundled tray icon from zorvik-cup.mvg (ImageMagick's vector format, drawn on a 64-unit
# grid). Run by hand after editing the drawing; the PNGs are committed so nothing at run time needs
# a vector image plugin.
set -euo pipefail
cd "$(dirname "$0")"
drawing=$(grep -v '^viewbox' zorvik-cup.mvg)
for size in 22 44 64; do
  scale=$(awk -v s="$size" 'BEGIN { printf "%.5f", s / 64 }')
  convert -size "${size}x${size}" xc:none -draw "affine $scale,0,0,$scale,0,0 $drawing" \
    -define png:exclude-chunks=date,time "PNG32:zorvik-cup-$size.png"
done
