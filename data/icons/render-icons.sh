#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the application icon at the hicolor theme's sizes from the tray icon's drawing
# (src/app/icons/zorvik-cup.mvg, a 64-unit grid), as ImageMagick draws it for the tray. Run by hand
# after editing the drawing, together with src/app/icons/render-icons.sh and the hand-written
# hicolor/scalable/apps/com.zorvik.workmodes.svg; the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")"
drawing=$(grep -v '^viewbox' ../../src/app/icons/zorvik-cup.mvg)
for size in 16 22 24 32 48 64 128 256; do
  scale=$(awk -v s="$size" 'BEGIN { printf "%.5f", s / 64 }')
  mkdir -p "hicolor/${size}x${size}/apps"
  convert -size "${size}x${size}" xc:none -draw "affine $scale,0,0,$scale,0,0 $drawing" \
    -define png:exclude-chunks=date,time "PNG32:hicolor/${size}x${size}/apps/com.zorvik.workmodes.png"
done
