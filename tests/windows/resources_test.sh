#!/usr/bin/env bash
# What Windows and its user read from the programs' files without running them: each
# program's version resource (the numbers Explorer and deployment tools compare, and the
# texts of the Details tab) and its manifest.
#   resources_test.sh NUMBERS TEXT PROGRAM.exe...   (NUMBERS: "1.0.0.2", TEXT: "1.0 RC 2")
set -euo pipefail
numbers=$1 text=$2; shift 2
log() { printf '[windows] %s\n' "$*" >&2; }
failed=0
for program in "$@"; do
  name=$(basename "$program")
  resource=$(mktemp)
  wrestool -x --raw --type=16 "$program" >"$resource" 2>/dev/null || true
  # VS_FIXEDFILEINFO follows its signature 0xFEEF04BD: the structure's version, then the
  # file's and the product's numbers, each as two 32-bit halves of two 16-bit numbers.
  at=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$resource" | head -n 1 | cut -d: -f1 || true)
  if [ -z "$at" ]; then
    log "$name: no version resource"; failed=1; rm -f "$resource"; continue
  fi
  read -r -a words < <(od -An -tu2 -v -j $((at + 8)) -N 16 "$resource")
  file_version="${words[1]}.${words[0]}.${words[3]}.${words[2]}"
  product_version="${words[5]}.${words[4]}.${words[7]}.${words[6]}"
  [ "$file_version:$product_version" = "$numbers:$numbers" ] \
    || { log "$name: file version $file_version, product version $product_version, not $numbers"; failed=1; }
  # The texts, UTF-16 pairs of a name and its value.
  strings=$(strings -el "$resource")
  for pair in "FileVersion=$text" "ProductVersion=$text" "OriginalFilename=$name" \
              "ProductName=Tarvin Firmware Updater" "CompanyName=Orvane Instruments"; do
    value=$(grep -xF -A1 -- "${pair%%=*}" <<<"$strings" | sed -n 2p || true)
    [ "$value" = "${pair#*=}" ] || { log "$name: ${pair%%=*} is '$value', not '${pair#*=}'"; failed=1; }
  done
  rm -f "$resource"

  # The manifest: the rights of whoever runs it, and the systems it was written for (Windows
  # otherwise runs it as for Vista, with that system's behaviour).
  manifest=$(wrestool -x --raw --type=24 --name=1 "$program" 2>/dev/null | tr -d '\r' || true)
  for pattern in 'level="asInvoker"' 'supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"'; do
    grep -qE "$pattern" <<<"$manifest" || { log "$name: the manifest lacks $pattern"; failed=1; }
  done
  case $name in
    tarvin-send.exe)
      grep -qE '<longPathAware [^>]*>true</longPathAware>' <<<"$manifest" \
        || { log "$name: the manifest does not take long paths"; failed=1; } ;;
    tarvin-updater.exe)
      grep -qE '<dpiAwareness [^>]*>PerMonitorV2' <<<"$manifest" \
        || { log "$name: the manifest is not per-monitor DPI aware"; failed=1; } ;;
  esac
  [ "$failed" = 1 ] || log "$name: version $file_version ($text), manifest as expected"
done
exit $failed
