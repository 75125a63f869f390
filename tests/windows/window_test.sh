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
log_tag=windows
# shellcheck source=wine_lib.sh
source "$repo/tests/windows/wine_lib.sh"
# Wine's settings from the emulator; this test gives Wine a display of its own.
wine_settings "$@"
[ -n "$prefix" ] || { echo "window_test.sh: the emulator names no WINEPREFIX" >&2; exit 2; }
started=$SECONDS
trap stop_wine_and_display EXIT

# Cancel in the installer titled $1 (process $2, $3 the installer in the log), by keys: it
# asks whether to quit, in a box of its title (without its last space) beside its own window,
# and Return says yes.
cancel_installer() {
  local title=$1 app=$2 installer=$3 windows=0
  press "^$title\$" Escape
  for _ in $(seq 100); do
    windows=$(xdotool search --onlyvisible --name "^${title% } ?\$" | wc -l)
    [ "$windows" -lt 2 ] || break
    sleep 0.2
  done
  [ "$windows" -ge 2 ] || { log "Cancel asked nothing"; return 1; }
  xdotool key --clearmodifiers Return
  wait_exit "$app" 30 || { log "$installer did not end on Cancel"; return 1; }
}

# The window of the program started as $1 (a Windows path), through its menus and dialogs.
work_the_window() {
  local program=$1 shot=$2 app
  env "${wine_env[@]}" wine "$program" >/dev/null 2>&1 &
  app=$!
  expect_window 90 "$window_title" "^title: $window_title\$" '^control .*: Device: \(No devices found\)$' \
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
  quit_window "$app"
}

# ---- The installer ----------------------------------------------------------------------
wine_reg() { env "${wine_env[@]}" wine reg "$@" >/dev/null 2>&1; }

# A registry value's data as `reg query` prints it, or nothing when it is absent.
reg_value() {
  env "${wine_env[@]}" wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' \
    | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# Every file and folder of the prefix's drive whose path names us, and every registry line
# that does (Wine's own bookkeeping aside).
ours_on_disk() { (cd "$prefix/drive_c" && find . -ipath '*tarvin*' | sort); }
ours_in_registry() {
  local root export=$build/registry-export.reg
  for root in HKLM HKCU; do
    env "${wine_env[@]}" wine reg export "$root" "Z:$export" /y >/dev/null 2>&1
    iconv -f UTF-16LE -t UTF-8 "$export" | tr -d '\r' \
      | awk '/^\[/ { key = $0 } tolower($0) ~ /tarvin/ && tolower(key) !~ /\\wine\\/ { print key " " $0 }'
  done | sort
  rm -f "$export"
}

# A throwaway code-signing certificate for this run: the build signs with it as it would
# with the publisher's (TARVIN_SIGN_CERT, TARVIN_SIGN_KEY, TARVIN_SIGN_PASSWORD).
make_signing_certificate() {
  local dir=$1
  mkdir -p "$dir"
  openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=Tarvin CI signing/O=Orvane Instruments" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$dir/key.pem" -out "$dir/cert.pem" \
    -passout pass:throwaway 2>/dev/null
  export TARVIN_SIGN_CERT=$dir/cert.pem TARVIN_SIGN_KEY=$dir/key.pem TARVIN_SIGN_PASSWORD=throwaway
}

# The installer and each program in the zip carry a signature that verifies against the
# run's certificate (the installed uninstaller is checked once installed).
verify_signatures() {
  local installer=$1 zip=$2 dir file
  dir=$(mktemp -d)
  unzip -q "$zip" '*.exe' -d "$dir/zip"
  for file in "$installer" "$dir"/zip/*/bin/*.exe; do
    if ! osslsigncode verify -CAfile "$TARVIN_SIGN_CERT" -in "$file" >"$dir/verify.log" 2>&1; then
      tail -n 5 "$dir/verify.log" >&2; log "$(basename "$file"): no valid signature"; rm -rf "$dir"; return 1
    fi
    log "$(basename "$file"): signature verified"
  done
  rm -rf "$dir"
}

# The installer's pages as a person meets them, by keys: the licence (ours, from LICENSE),
# the choice between one user and all, the PATH option; then Cancel, and nothing installed.
installer_pages() {
  local installer=$1 setup="Tarvin Firmware Updater Setup " app
  grep -q "MUI_PAGE_LICENSE \".*/windows/LICENSE.txt\"" "$build/_CPack_Packages/win64/NSIS/project.nsi" \
    || { log "the licence page does not show LICENSE"; return 1; }
  env "${wine_env[@]}" wine "Z:$installer" >/dev/null 2>&1 &
  app=$!
  expect_window 60 "$setup" '^control Static: License Agreement$' '^control Button: I &Agree$' \
    || { kill "$app"; return 1; }
  press "^$setup\$" alt+a
  expect_window 20 "$setup" '^control Static: Choose Users$' \
    '^control Button: Install just for me$' '^control Button: Install for anyone using this computer$' \
    || { kill "$app"; return 1; }
  press "^$setup\$" alt+n
  expect_window 20 "$setup" '^control Static: Choose Components$' || { kill "$app"; return 1; }
  cancel_installer "$setup" "$app" "the installer" || { kill "$app"; return 1; }
}

# The installer speaks the user's display language, which Wine takes from the locale: made
# here for the run, as no locale but C may be installed.
make_locales() {
  local locale
  mkdir -p "$build/locales"
  for locale in de_DE ja_JP; do
    localedef -i "$locale" -f UTF-8 "$build/locales/$locale.UTF-8" 2>>"$build/window-test.log" \
      || { log "localedef made no $locale.UTF-8 (package locales)"; return 1; }
  done
}
in_locale() { env "${wine_env[@]}" LOCPATH="$build/locales" LC_ALL="$1" "${@:2}"; }

# NSIS's own pages in German, through to the components, then Cancel.
installer_pages_in_german() {
  local installer=$1 app title
  in_locale de_DE.UTF-8 wine "Z:$installer" >/dev/null 2>&1 &
  app=$!
  wine_check wait "Installation von" 60 >/dev/null || { log "no German installer"; kill "$app"; return 1; }
  title=$(xdotool search --onlyvisible --name '^Installation von' getwindowname | head -n 1)
  expect_window 20 "$title" '^control Static: Lizenzabkommen$' '^control Button: &Annehmen$' \
    || { kill "$app"; return 1; }
  press "^$title\$" alt+a
  expect_window 20 "$title" '^control Static: Benutzer auswählen$' \
    '^control Button: Installation nur für mich$' || { kill "$app"; return 1; }
  press "^$title\$" alt+w
  expect_window 20 "$title" '^control Static: Komponenten auswählen$' || { kill "$app"; return 1; }
  cancel_installer "$title" "$app" "the German installer" || { kill "$app"; return 1; }
}

# Silent, in Japanese: what the installer writes in the user's language is the catalogue's
# (the type Explorer shows for .hex files), then the uninstaller removes it all.
install_in_japanese() {
  local installer=$1 key='HKCU\Software\Classes\TarvinUpdater.hex' expected value
  local uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvin Firmware Updater'
  local export=$build/registry-export.reg quiet uninstaller folder
  # The one entry, after the catalogue's header (whose msgstr is not on one line).
  expected=$(msggrep --no-wrap -K -E -e '^Intel HEX firmware image$' "$repo/po/ja.po" \
    | sed -n 's/^msgstr "\(..*\)"$/\1/p')
  [ -n "$expected" ] || { log "po/ja.po does not translate the .hex file type"; return 1; }
  log "installing silently in Japanese"
  in_locale ja_JP.UTF-8 wine "Z:$installer" /S /CurrentUser /NoPath
  # Exported, as reg query prints in the console's code page.
  env "${wine_env[@]}" wine reg export "$key" "Z:$export" /y >/dev/null 2>&1
  value=$(iconv -f UTF-16LE -t UTF-8 "$export" | tr -d '\r' \
    | awk '/^\[/ { own = ($0 == "[HKEY_CURRENT_USER\\Software\\Classes\\TarvinUpdater.hex]") }
           own && /^@="/ { print substr($0, 4, length($0) - 4) }')
  rm -f "$export"
  [ "$value" = "$expected" ] || { log ".hex files are of type '$value', not '$expected'"; return 1; }
  quiet=$(reg_value "$uninstall_key" QuietUninstallString)
  folder=$(env "${wine_env[@]}" winepath -u "$(reg_value "$uninstall_key" InstallLocation)" 2>/dev/null)
  uninstaller=${quiet#\"}; uninstaller=${uninstaller%%\"*}
  in_locale ja_JP.UTF-8 wine "$uninstaller" /S /CurrentUser
  for _ in $(seq 150); do
    [ -e "$folder" ] || break
    sleep 0.2
  done
  [ ! -e "$folder" ] || { log "the Japanese uninstaller left $folder"; return 1; }
}

# Installs silently for $1 (CurrentUser or AllUsers) with tarvin-send on the PATH of the
# environment key $2, checks what Windows and its user would look for, then uninstalls by the
# entry's own command and checks that PATH is as it was. $4: "added" (the default) when PATH
# must gain the bin folder, "too-long" when it must stay as it is, or "/NoPath" to ask that.
# $5: a folder to install into, given with /D= (last, unquoted: NSIS reads the rest of the
# line; Wine would quote a folder with a space), instead of the default.
install_and_uninstall() {
  local mode=$1 env_key=$2 installer=$3 path=${4:-added} given=${5:-} root=HKCU uninstall_key path_before path_after
  local options=("/$mode")
  [ "$path" != /NoPath ] || options+=(/NoPath)
  [ -z "$given" ] || options+=("/D=$given")
  local location folder expected value quiet uninstaller hklm_before
  [ "$mode" = AllUsers ] && root=HKLM
  uninstall_key="$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarvin Firmware Updater"
  path_before=$(reg_value "$env_key" Path)
  hklm_before=$(ours_in_registry | grep -i '^\[HKEY_LOCAL_MACHINE' || true)

  log "installing silently: ${options[*]} (PATH: $path)"
  env "${wine_env[@]}" wine "Z:$installer" /S "${options[@]}"
  location=$(reg_value "$uninstall_key" InstallLocation)
  [ -n "$location" ] || { log "no uninstall entry under $root"; return 1; }
  folder=$(env "${wine_env[@]}" winepath -u "$location" 2>/dev/null)
  if [ -n "$given" ]; then
    [ "$location" = "$given" ] || { log "installed for $mode into $location, not into $given"; return 1; }
  elif [ "$mode" = CurrentUser ]; then
    expected='\\AppData\\Local\\Programs\\Tarvin Firmware Updater$'
  else
    expected='^C:\\Program Files\\Tarvin Firmware Updater$'
  fi
  [ -n "$given" ] || [[ $location =~ $expected ]] || { log "installed for $mode into $location"; return 1; }
  for file in bin/tarvin-updater.exe bin/tarvin-send.exe Firmware/README.txt LICENSE.txt Uninstall.exe; do
    [ -f "$folder/$file" ] || { log "the installer did not install $file"; return 1; }
  done
  for file in "$folder"/bin/*.exe "$folder/Uninstall.exe"; do
    osslsigncode verify -CAfile "$TARVIN_SIGN_CERT" -in "$file" >/dev/null 2>&1 \
      || { log "installed $(basename "$file") has no valid signature"; return 1; }
  done

  # Add/Remove Programs: who made it, which version, how big, how to remove it.
  for value in "DisplayName=Tarvin Firmware Updater" "Publisher=Orvane Instruments" \
               "DisplayVersion=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"; do
    [ "$(reg_value "$uninstall_key" "${value%%=*}")" = "${value#*=}" ] \
      || { log "${value%%=*} is '$(reg_value "$uninstall_key" "${value%%=*}")', not '${value#*=}'"; return 1; }
  done
  # Each value read once: what is said on a failure is what was compared.
  value=$(reg_value "$uninstall_key" UninstallString)
  [ "$value" = "\"$location\\Uninstall.exe\" /$mode" ] \
    || { log "UninstallString: '$value', expected '\"$location\\Uninstall.exe\" /$mode'"; return 1; }
  value=$(reg_value "$uninstall_key" EstimatedSize)
  [[ $value =~ ^0x[0-9a-f]*[1-9a-f] ]] || { log "EstimatedSize: '$value'"; return 1; }

  # One shortcut, straight in the Start menu's Programs, no folder of its own.
  local shortcuts
  shortcuts=$(ours_on_disk | grep -i '/start menu/' || true)
  [[ $shortcuts == */Programs/"Tarvin Firmware Updater.lnk" && $(wc -l <<<"$shortcuts") = 1 ]] \
    || { log "Start menu entries: $shortcuts"; return 1; }
  env "${wine_env[@]}" wine reg query "$root\\Software\\Classes\\.hex\\OpenWithProgids" 2>/dev/null \
    | grep -q TarvinUpdater.hex || { log ".hex files do not offer the updater"; return 1; }

  path_after=$(reg_value "$env_key" Path)
  expected="$location\\bin"
  [ -z "$path_before" ] || expected="$path_before;$expected"
  [ "$path" = added ] || expected=$path_before
  [ "$path_after" = "$expected" ] || { log "PATH after install: '$path_after', expected '$expected'"; return 1; }

  if [ "$mode" = CurrentUser ]; then
    # Nothing an administrator alone may write: the machine's registry is as it was.
    [ "$(ours_in_registry | grep -i '^\[HKEY_LOCAL_MACHINE' || true)" = "$hklm_before" ] \
      || { log "the install for one user wrote into HKEY_LOCAL_MACHINE"; return 1; }
  fi
  if [ "$mode" = CurrentUser ] && [ "$path" = added ]; then
    log "starting the installed updater"
    env "${wine_env[@]}" wine "$location\\bin\\tarvin-updater.exe" >/dev/null 2>&1 &
    local app=$!
    # A fresh install has no firmware file: the window says how to load one.
    expect_window 90 "$window_title" "^title: $window_title\$" '^status 1: No firmware loaded$' \
      '^control .*: No firmware file yet\. To load one, choose ' || { kill "$app"; return 1; }
    [ -z "$first_start_shot" ] \
      || import -window "$(xdotool search --onlyvisible --name "^$window_title\$" | head -n 1)" "$first_start_shot"
    press "^$window_title\$" ctrl+q
    wait_exit "$app" 30 || { log "the installed updater did not close on Ctrl+Q"; kill "$app"; return 1; }

    log "the user's own firmware file, in %LOCALAPPDATA%, loaded at start"
    local local_data own
    local_data=$(env "${wine_env[@]}" wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')
    own="$(env "${wine_env[@]}" winepath -u "$local_data" | tr -d '\r')/tarvin-updater/Firmware"
    mkdir -p "$own"
    printf ':0410000001020304E2\r\n:00000001FF\r\n' >"$own/Tarvin.hex"
    env "${wine_env[@]}" wine "$location\\bin\\tarvin-updater.exe" >/dev/null 2>&1 &
    app=$!
    expect_window 90 "$window_title" "^title: $window_title\$" \
      '^control .*: File: Tarvin\.hex, 4 bytes, checksum 0xFFF5$' \
      || { rm -rf "${own%/Firmware}"; kill "$app"; return 1; }
    rm -rf "${own%/Firmware}"
    press "^$window_title\$" ctrl+q
    wait_exit "$app" 30 || { log "the installed updater did not close on Ctrl+Q"; kill "$app"; return 1; }
  fi

  log "uninstalling silently for $mode, by the entry's QuietUninstallString"
  quiet=$(reg_value "$uninstall_key" QuietUninstallString)
  uninstaller=${quiet#\"}; uninstaller=${uninstaller%%\"*}
  [ "$quiet" = "\"$uninstaller\" /S /$mode" ] || { log "QuietUninstallString: $quiet"; return 1; }
  # The uninstaller runs from a copy of itself and returns at once: its work is waited for.
  env "${wine_env[@]}" wine "$uninstaller" /S "/$mode"
  for _ in $(seq 150); do
    [ -e "$folder" ] || break
    sleep 0.2
  done
  [ ! -e "$folder" ] || { log "the uninstaller left $folder: $(find "$folder")"; return 1; }
  [ "$(reg_value "$env_key" Path)" = "$path_before" ] \
    || { log "PATH after uninstall: '$(reg_value "$env_key" Path)', before: '$path_before'"; return 1; }
}

# A run that ends half-way (a failed check, a kill) leaves its install in the prefix, which
# the cache keeps and the next run would take for its own: anything of ours goes first, by
# its own uninstaller where it has one, then what no uninstaller removes.
remove_leftovers() {
  local root key quiet uninstaller location folder
  for root in HKCU HKLM; do
    key="$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarvin Firmware Updater"
    quiet=$(reg_value "$key" QuietUninstallString || true) # none: reg fails
    location=$(reg_value "$key" InstallLocation || true)
    if [ -n "$quiet" ] && [ -n "$location" ]; then
      log "removing an earlier run's install: $quiet"
      uninstaller=${quiet#\"}; uninstaller=${uninstaller%%\"*}
      folder=$(env "${wine_env[@]}" winepath -u "$location" 2>/dev/null)
      env "${wine_env[@]}" wine "$uninstaller" /S "${quiet##* }" || true
      for _ in $(seq 150); do
        [ -e "$folder" ] || break
        sleep 0.2
      done
    fi
    wine_reg delete "$key" /f || true
  done
  (cd "$prefix/drive_c" && find . -ipath '*tarvin*' -prune -exec rm -rf {} +)
}

make_signing_certificate "$build/signing"

# The folder as installed, under a name that is not ASCII, with a firmware file to load.
work=$build/wine-run
rm -rf "$work" && mkdir -p "$work"
folder="$work/Mise à jour – Прошивка"
cmake --install "$build" --prefix "$folder" >>"$build/window-test.log" 2>&1
"$repo/scripts/lib/make-demo-image.sh" "$folder/Firmware/Tarvin.hex" 60670

start_wine_on_display 800x600x24 || exit 1
log "the updater under Wine on $DISPLAY, from $folder"
work_the_window "Z:$folder/bin/tarvin-updater.exe" "$build/updater-windows.png"

log "packing the installer and the zip"
(cd "$build" && cpack -G "NSIS;ZIP" >>"$build/window-test.log" 2>&1) \
  || { tail -n 40 "$build/window-test.log" >&2; exit 1; }
version=$(sed -n 's/^TARVIN_VERSION_FILE:INTERNAL=//p' "$build/CMakeCache.txt")
installer=$build/tarvin-updater-$version-win64.exe zip=$build/tarvin-updater-$version-win64.zip
[[ -f $installer && -f $zip ]] || { log "cpack made no installer or zip"; exit 1; }
log "installer: $(du -k "$installer" | cut -f1) KB; zip: $(du -k "$zip" | cut -f1) KB"

listing=$(unzip -Z1 "$zip")
for file in bin/tarvin-updater.exe bin/tarvin-send.exe Firmware/README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  grep -qx "tarvin-updater-$version-win64/$file" <<<"$listing" \
    || { log "the zip lacks $file"; exit 1; }
done

verify_signatures "$installer" "$zip"
# It asks for administrator rights only of an administrator (who may still install for
# themselves alone); anyone else installs without being asked.
grep -aq 'level="highestAvailable"' "$installer" \
  || { log "the installer does not run without administrator rights"; exit 1; }

remove_leftovers
# The first start of the installed updater, without a firmware file.
first_start_shot=$build/updater-windows-first-start.png
before_files='' before_registry=''
before_files=$(ours_on_disk)
before_registry=$(ours_in_registry)
log "the installer's pages, by keys"
installer_pages "$installer"
make_locales
log "the installer's pages in German, by keys"
installer_pages_in_german "$installer"
install_in_japanese "$installer"
# For one user, without administrator; with other folders on that user's PATH, which must
# come back exactly as they were; then without PATH, as asked.
wine_reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\Other Tools;C:\Tools\bin' /f
install_and_uninstall CurrentUser 'HKCU\Environment' "$installer"
install_and_uninstall CurrentUser 'HKCU\Environment' "$installer" /NoPath
# Into a folder given with /D=, as deployment tools give it (for all users too, below).
install_and_uninstall CurrentUser 'HKCU\Environment' "$installer" added 'C:\TarvinTest'
# A value longer than the installer's strings is left whole rather than cut short.
wine_reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$(printf 'C:\\Tool %04d;' $(seq 120))C:\\Last" /f
install_and_uninstall CurrentUser 'HKCU\Environment' "$installer" too-long
wine_reg delete 'HKCU\Environment' /v Path /f
# For all users, onto the system's PATH.
install_and_uninstall AllUsers 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' "$installer"
install_and_uninstall AllUsers 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' \
  "$installer" /NoPath 'C:\TarvinTest'

# Nothing of ours is left behind (nor by the cancelled installer): no file, folder or
# shortcut, no registry key or value.
after=
after=$(ours_on_disk)
[ "$after" = "$before_files" ] || { log "the uninstallers left files:"; diff <(echo "$before_files") <(echo "$after") >&2; exit 1; }
after=$(ours_in_registry)
[ "$after" = "$before_registry" ] || { log "the uninstallers left registry entries:"; diff <(echo "$before_registry") <(echo "$after") >&2; exit 1; }
log "the window for Windows passed in $((SECONDS - started)) s"
