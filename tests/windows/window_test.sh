#!/usr/bin/env bash
# The updater's window for Windows under Wine: runs tarvin-updater.exe from a folder whose
# name is not ASCII on a private X display, works its menus and dialogs by key presses as a
# person would, packs the NSIS installer and the zip, installs silently and starts the
# installed updater once. The packages and a screenshot stay in the build folder.
#   window_test.sh BUILD WINDOW_CHECK EMULATOR...   (EMULATOR: env [-u NAME] NAME=VALUE... wine)
set -euo pipefail
shopt -s inherit_errexit
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$1 window_check=$2; shift 2
# Wine's settings from the emulator; this test gives Wine a display of its own.
wine_env=()
for word in "$@"; do
  [[ $word == *=* ]] && wine_env+=("$word")
done
prefix=
for setting in "${wine_env[@]}"; do
  [[ $setting == WINEPREFIX=* ]] && prefix=${setting#WINEPREFIX=}
done
[ -n "$prefix" ] || { echo "window_test.sh: the emulator names no WINEPREFIX" >&2; exit 2; }
started=$SECONDS

log() { printf '[windows] %s\n' "$*" >&2; }

xvfb_pid=
cleanup() {
  env "${wine_env[@]}" wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# Starts Xvfb on the first free display from :90; sets DISPLAY.
start_xvfb() {
  local n
  for n in $(seq 90 189); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -nolisten tcp -screen 0 800x600x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      return 0
    fi
  done
  log "no free X display"; return 1
}

window_title='Tarvin Firmware Updater'

# Key presses to the window titled $1 (a regular expression), through the X server.
press() {
  local title=$1; shift
  xdotool search --onlyvisible --name "$title" windowfocus --sync key --clearmodifiers "$@"
}

# Polls the window's texts until each pattern in "$@" is among them; prints them at the end.
expect_window() {
  local seconds=$1 texts pattern missing; shift
  for _ in $(seq $((seconds * 2))); do
    texts=$(wine_check show "$window_title" 5 || true)
    missing=
    for pattern in "$@"; do
      grep -qE -- "$pattern" <<<"$texts" || { missing=$pattern; break; }
    done
    [ -z "$missing" ] && { printf '%s\n' "$texts" | sed 's/^/[windows]   /' >&2; return 0; }
    sleep 0.5
  done
  log "the window never showed /$missing/; it showed:"
  printf '%s\n' "$texts" | sed 's/^/[windows]   /' >&2
  return 1
}

wine_check() { env "${wine_env[@]}" wine "$window_check" "$@" | tr -d '\r'; }

# Waits up to $2 seconds for the process $1 to end; its status in $ended_with.
wait_exit() {
  local pid=$1 seconds=$2
  for _ in $(seq $((seconds * 5))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      ended_with=0; wait "$pid" || ended_with=$?
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# The window of the program started as $1 (a Windows path), through its menus and dialogs.
work_the_window() {
  local program=$1 shot=$2 app
  env "${wine_env[@]}" wine "$program" >/dev/null 2>&1 &
  app=$!
  expect_window 90 "^title: $window_title\$" '^control .*: Device: \(No devices found\)$' \
    '^control .*: One packet of [0-9]+ firmware bytes per [0-9]+ ms$' '^status 0: Ready$' \
    '^status 1: about [0-9]' '^control Button: &Update Firmware$' \
    || { kill "$app"; return 1; }
  [ -z "$shot" ] || import -window "$(xdotool search --onlyvisible --name "^$window_title\$" | head -n 1)" "$shot"

  log "About, through the Help menu's keys"
  press "^$window_title\$" alt+h a
  wine_check wait "About" 20 >&2 || { log "no About box"; kill "$app"; return 1; }
  press "^About" Escape
  wine_check gone "About" 20 || { log "the About box did not close"; kill "$app"; return 1; }

  log "the Open dialog, through Ctrl+O"
  press "^$window_title\$" ctrl+o
  wine_check wait "Open hex file" 20 >&2 || { log "no Open dialog"; kill "$app"; return 1; }
  press "^Open hex file" Escape
  wine_check gone "Open hex file" 20 || { log "the Open dialog did not close"; kill "$app"; return 1; }

  log "the Timing menu, through Alt+T"
  press "^$window_title\$" alt+t
  wine_check menu 20 >&2 || { log "the Timing menu did not open"; kill "$app"; return 1; }
  [ -z "$shot" ] || import -window root "${shot%.png}-timing.png"
  press "^$window_title\$" Escape Escape

  log "Ctrl+Q"
  press "^$window_title\$" ctrl+q
  wait_exit "$app" 30 || { log "the window did not close on Ctrl+Q"; kill "$app"; return 1; }
  [ "$ended_with" = 0 ] || { log "the updater ended with status $ended_with"; return 1; }
}

# The folder as installed, under a name that is not ASCII, with a firmware file to load.
work=$build/wine-run
rm -rf "$work" && mkdir -p "$work"
folder="$work/Mise à jour – Прошивка"
cmake --install "$build" --prefix "$folder" >>"$build/window-test.log" 2>&1
"$repo/scripts/make-demo-image.sh" "$folder/Firmware/Tarvin.hex" 60670

# Wine's desktop, if a server runs without a display, must not serve this one: a server of
# this test's own, kept running (see wine.sh), with nothing of ctest's open.
env "${wine_env[@]}" wineserver -k 2>/dev/null || true
start_xvfb
env "${wine_env[@]}" wineserver -p </dev/null >/dev/null 2>&1
log "the updater under Wine on $DISPLAY, from $folder"
work_the_window "Z:$folder/bin/tarvin-updater.exe" "$build/updater-windows.png"

log "packing the installer and the zip"
(cd "$build" && cpack -G "NSIS;ZIP" >>"$build/window-test.log" 2>&1) \
  || { tail -n 40 "$build/window-test.log" >&2; exit 1; }
version=$(sed -n 's/^TARVIN_VERSION_FILE:INTERNAL=//p' "$build/CMakeCache.txt")
installer=$build/tarvin-updater-$version-win64.exe zip=$build/tarvin-updater-$version-win64.zip
[ -f "$installer" ] && [ -f "$zip" ] || { log "cpack made no installer or zip"; exit 1; }
log "installer: $(du -k "$installer" | cut -f1) KB; zip: $(du -k "$zip" | cut -f1) KB"

listing=$(unzip -Z1 "$zip")
for file in bin/tarvin-updater.exe bin/tarvin-send.exe Firmware/README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  grep -qx "tarvin-updater-$version-win64/$file" <<<"$listing" \
    || { log "the zip lacks $file"; exit 1; }
done

log "installing silently"
# wine returns once the installer has ended (the server itself stays: -p above).
env "${wine_env[@]}" wine "Z:$installer" /S
installed="$prefix/drive_c/Program Files/Tarvin Firmware Updater"
for file in bin/tarvin-updater.exe bin/tarvin-send.exe Firmware/README.txt Uninstall.exe; do
  [ -f "$installed/$file" ] || { log "the installer did not install $file"; exit 1; }
done
find "$prefix/drive_c" -ipath '*start menu*' -name 'Tarvin Firmware Updater.lnk' | grep -q . \
  || { log "no Start menu entry"; exit 1; }
env "${wine_env[@]}" wine reg query 'HKLM\Software\Classes\.hex\OpenWithProgids' 2>/dev/null \
  | grep -q TarvinUpdater.hex || { log ".hex files do not offer the updater"; exit 1; }

log "starting the installed updater"
env "${wine_env[@]}" wine "C:\\Program Files\\Tarvin Firmware Updater\\bin\\tarvin-updater.exe" >/dev/null 2>&1 &
app=$!
expect_window 90 "^title: $window_title\$" '^status 1: No firmware loaded$' || { kill "$app"; exit 1; }
press "^$window_title\$" ctrl+q
wait_exit "$app" 30 || { log "the installed updater did not close on Ctrl+Q"; kill "$app"; exit 1; }

log "uninstalling silently"
# The uninstaller runs from a copy of itself and returns at once: its work is waited for.
env "${wine_env[@]}" wine "C:\\Program Files\\Tarvin Firmware Updater\\Uninstall.exe" /S
for _ in $(seq 150); do
  [ -e "$installed/bin/tarvin-updater.exe" ] || break
  sleep 0.2
done
[ ! -e "$installed/bin/tarvin-updater.exe" ] || { log "the uninstaller left the updater"; exit 1; }
! env "${wine_env[@]}" wine reg query 'HKLM\Software\Classes\.hex\OpenWithProgids' 2>/dev/null \
  | grep -q TarvinUpdater.hex || { log "the uninstaller left .hex's Open with entry"; exit 1; }
log "the window for Windows passed in $((SECONDS - started)) s"
