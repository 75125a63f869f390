#!/usr/bin/env bash
# Writes a demonstration image for the emulated instrument: an Intel HEX file whose
# bytes are plain text, so that what the instrument received is easy to recognise.
# It is not firmware: never send it to a real instrument.
#   make-demo-image.sh FILE [BYTES]   (BYTES: 6 to 60670, default 4096)
set -euo pipefail
out="${1:?usage: make-demo-image.sh FILE [BYTES]}"
size="${2:-4096}"
if ! [[ "$size" =~ ^[0-9]+$ ]] || [ "$size" -lt 6 ] || [ "$size" -gt 60670 ]; then
  echo "make-demo-image.sh: BYTES must be 6 to 60670" >&2
  exit 2
fi

awk -v size="$size" 'BEGIN {
  for (c = 32; c < 127; c++) code[sprintf("%c", c)] = c
  # Bytes 2 and 3 go into the header as they are ("TD"); the updater writes the
  # length over bytes 4 and 5.
  b[0] = 0; b[1] = 0; b[2] = code["T"]; b[3] = code["D"]; b[4] = 0; b[5] = 0
  text = "Tarvin demonstration image - not firmware - "
  for (i = 6; i < size; i++) b[i] = code[substr(text, (i - 6) % length(text) + 1, 1)]

  print "ORVANE-TARVIN-01 Demonstration image (" size " bytes of text, not firmware)"
  for (at = 0; at < size; at += 16) {
    n = size - at < 16 ? size - at : 16
    address = 4096 + at
    line = sprintf(":%02X%04X00", n, address)
    sum = n + int(address / 256) + address % 256
    for (i = 0; i < n; i++) { line = line sprintf("%02X", b[at + i]); sum += b[at + i] }
    print line sprintf("%02X", (256 - sum % 256) % 256)
  }
  print ":00000001FF"
}' > "$out"
