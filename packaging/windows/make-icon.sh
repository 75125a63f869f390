#!/usr/bin/env bash
# Makes the Windows icon from the updater's SVG, at the sizes Explorer and the title bar
# ask for (256 is kept as PNG inside the icon). Needs rsvg-convert and ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
images=()
for size in 16 24 32 48 64 256; do
  rsvg-convert -w "$size" -h "$size" "$here/../tarvin-updater.svg" -o "$work/$size.png"
  images+=("$work/$size.png")
done
convert "${images[@]}" "$here/tarvin-updater.ico"
