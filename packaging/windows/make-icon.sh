#!/usr/bin/env bash
# Makes the Windows icon from the updater's SVG, at the sizes Explorer and the title bar
# ask for at 100 to 250% scaling; 256 is kept as PNG inside the icon, as Windows reads it.
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils). The icon is committed: the
# Windows build takes it as it is.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
images=()
for size in 16 20 24 32 40 48 64 256; do
  rsvg-convert -w "$size" -h "$size" "$here/../tarvin-updater.svg" -o "$work/$size.png"
  if [ "$size" = 256 ]; then
    images+=(--raw="$work/$size.png")
  else
    images+=("$work/$size.png")
  fi
done
icotool --create --output="$here/tarvin-updater.ico" "${images[@]}"
