#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the bundled tray icons from their drawings (ImageMagick's vector format, on a 64-unit
# grid): zorvik-cup.mvg, the filled and steaming cup shown while a mode keeps the machine awake, and
# zorvik-cup-idle.mvg, the same cup in outline without steam for when nothing does. Run by hand after
# editing a drawing; the PNGs are committed so nothing at run time needs a vector image plugin.
set -euo pipefail
cd "$(dirname "$0")"
for name in zorvik-cup zorvik-cup-idle; do
  drawing=$(grep -v '^viewbox' "$name.mvg")
  for size in 22 44 64; do
    scale=$(awk -v s="$size" 'BEGIN { printf "%.5f", s / 64 }')
    convert -size "${size}x${size}" xc:none -draw "affine $scale,0,0,$scale,0,0 $drawing" \
      -define png:exclude-chunks=date,time "PNG32:$name-$size.png"
  done
done
