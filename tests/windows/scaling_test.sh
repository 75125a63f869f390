#!/usr/bin/env bash
# The updater's window for Windows at each display scale under Wine: Wine's LogPixels at 96,
# 120, 144 and 192 (100 to 200 %), in each language the program speaks, with the largest
# image loaded. At each, every control's text must fit the control, measured in its font,
# and every control lie within the frame (window_check extents). A screenshot at 150 % stays
# in the build folder.
#   scaling_test.sh BUILD WINDOW_CHECK EMULATOR...   (EMULATOR: env [-u NAME] NAME=VALUE... wine)
set -euo pipefail
shopt -s inherit_errexit
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$1 window_check=$2; shift 2
log_tag=scaling
# shellcheck source=wine_lib.sh
source "$repo/tests/windows/wine_lib.sh"
wine_settings "$@"
started=$SECONDS

# The prefix back at Wine's default scale, for the tests after this one.
cleanup() {
  env -u DISPLAY "${wine_env[@]}" wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
  stop_wine_and_display
}
trap cleanup EXIT

# A catalogue's text for msgid $2 in language $1 (the msgid itself for English).
translated() {
  local language=$1 msgid=$2
  [ "$language" = en ] && { printf '%s\n' "$msgid"; return 0; }
  awk -v id="msgid \"$msgid\"" '$0 == id { getline; sub(/^msgstr "/, ""); sub(/"$/, ""); print; exit }' \
    "$repo/po/$language.po"
}

# The folder as installed, with the largest image a HEX file may hold as its default firmware.
work=$build/wine-scaling
rm -rf "$work" && mkdir -p "$work/locales"
folder=$work/updater
cmake --install "$build" --prefix "$folder" >>"$build/scaling-test.log" 2>&1
"$repo/scripts/lib/make-demo-image.sh" "$folder/Firmware/Tarvin.hex" 60670

# Wine takes the user's language from the Unix locale, which glibc must find: made here.
declare -A locales=([en]=en_US [de]=de_DE [fr]=fr_FR [es]=es_ES [it]=it_IT [ja]=ja_JP)
for language in "${!locales[@]}"; do
  localedef -c -i "${locales[$language]}" -f UTF-8 "$work/locales/${locales[$language]}.UTF-8" \
    >/dev/null 2>&1 || true
  [ -d "$work/locales/${locales[$language]}.UTF-8/LC_MESSAGES" ] \
    || { log "localedef could not make ${locales[$language]}.UTF-8 (Debian package: locales)"; exit 1; }
done

# A screen that holds the window at 200 % in its widest language.
xvfb_start 3840x2160x24 -r || { log "Xvfb did not start"; exit 1; }
failed=0
for dpi in 96 120 144 192; do
  # Read by each program as it starts: a server of its own for each scale.
  env "${wine_env[@]}" wineserver -k 2>/dev/null || true
  env -u DISPLAY "${wine_env[@]}" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "$dpi" /f >/dev/null 2>&1
  env "${wine_env[@]}" wineserver -k 2>/dev/null || true
  env "${wine_env[@]}" wineserver -p </dev/null >/dev/null 2>&1
  for language in en de fr es it ja; do
    language_env=(LOCPATH="$work/locales" LC_ALL="${locales[$language]}.UTF-8")
    env "${wine_env[@]}" "${language_env[@]}" wine "Z:$folder/bin/tarvin-updater.exe" >/dev/null 2>&1 &
    app=$!
    # The ports listed (none under Wine) and the image's estimate shown: the texts are final.
    listed=$(translated "$language" "Device: %s"); listed=${listed/\%s/$(translated "$language" "(No devices found)")}
    texts=
    for _ in $(seq 180); do
      texts=$(wine_check show "$window_title" 5 || true)
      grep -qF "control Static: $listed" <<<"$texts" && grep -q '^status 1: .' <<<"$texts" && break
      sleep 0.5
    done
    grep -qF "control Static: $listed" <<<"$texts" \
      || { log "$language at $dpi dpi: the ports were never listed; the window showed:"; printf '%s\n' "$texts" >&2
           kill "$app"; exit 1; }
    grep -q '60670' <<<"$texts" || { log "$language at $dpi dpi: the largest image is not loaded"; kill "$app"; exit 1; }
    if measured=$(wine_check extents "$window_title" 10); then
      verdict=fits
    else
      verdict=CUT failed=1
    fi
    grep -q "^dpi: $dpi$" <<<"$measured" || { log "the window is not at $dpi dpi:"; printf '%s\n' "$measured" >&2; verdict=WRONG-DPI failed=1; }
    log "$language at $dpi dpi: $verdict; $(sed -n 's/^frame: /frame /p' <<<"$measured"), $(sed -n 's/^client: /client /p' <<<"$measured")"
    printf '%s\n' "$measured" | sed 's/^/[scaling]   /' >&2
    if [ "$dpi" = 144 ] && [ "$language" = en ]; then
      import -window "$(xdotool search --onlyvisible --name "^$window_title\$" | head -n 1)" "$build/updater-windows-150.png"
    fi
    quit_window "$app" || exit 1
  done
done
[ "$failed" = 0 ] || { log "a text is cut at some scale (above)"; exit 1; }
log "the window fits at every scale and language in $((SECONDS - started)) s"
