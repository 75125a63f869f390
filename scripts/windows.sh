#!/usr/bin/env bash
# Prepares the Windows cross build: MinGW-w64 (posix threads), Wine, NSIS, and RtMidi and
# wxWidgets built for 64-bit Windows from Debian's own source packages.
#   scripts/windows.sh deps    install packages, fetch sources, build the libraries (default)
#   scripts/windows.sh packages  install packages and fetch sources, nothing more
#   scripts/windows.sh probe   deps, then build small probes and run them under Wine
#   scripts/windows.sh env     print the variables later steps use (CMake/Wine settings)
#   scripts/windows.sh core    builds the core, tarvin-send.exe and the core's tests for
#                              Windows (no wxWidgets needed), runs the tests under Wine, and
#                              checks tarvin-send.exe against the Linux build in build/
#   scripts/windows.sh app     deps, then builds tarvin-updater.exe, tests its window under
#                              Wine on Xvfb, packs the installer and the zip and installs it
# Everything built lives outside the clone, in $TARVIN_WINDOWS_CACHE (default
# /var/cache/tarvin-windows for root, ~/.cache/tarvin-windows otherwise), in folders keyed
# by the package version and a hash of the build options: a second run only checks them.
set -euo pipefail
# A failed step inside $(...) must stop the script too.
shopt -s inherit_errexit

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
here=$repo/scripts/windows
if [ "$(id -u)" -eq 0 ]; then
  cache=${TARVIN_WINDOWS_CACHE:-/var/cache/tarvin-windows}
else
  cache=${TARVIN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvin-windows}
fi
host=x86_64-w64-mingw32
jobs=${TARVIN_WINDOWS_JOBS:-2}
# Other builds share the machine's two cores.
slow=(nice -n 19)

as_root=(env DEBIAN_FRONTEND=noninteractive)
[ "$(id -u)" -eq 0 ] || as_root=(sudo "${as_root[@]}")

log() { printf '[windows] %s\n' "$*" >&2; }

# ---- Debian packages ------------------------------------------------------------------
# The default MinGW-w64 compilers use win32 threads and lack std::thread: the posix ones.
# `wine` gives the wine/wineserver commands over wine64.
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          libz-mingw-w64-dev wine wine64 nsis dpkg-dev googletest cmake make ccache
          xvfb xauth xdotool imagemagick unzip osslsigncode openssl gettext)

# What the core's build and its tests under Wine need: no NSIS, no display.
core_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
               libz-mingw-w64-dev wine wine64 dpkg-dev googletest cmake make ccache gettext)

install_packages() {
  local missing=() p
  for p in "${@:-${packages[@]}}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# apt-get source needs a deb-src entry; Debian 12's image ships only binary ones.
ensure_deb_src() {
  local lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  if grep -qsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' "${lists[@]}"; then
    return 0
  fi
  local target=/etc/apt/sources.list.d/tarvin-deb-src.sources
  log "adding Debian source entries in $target"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | "${as_root[@]}" tee "$target" >/dev/null
  else
    . /etc/os-release
    "${as_root[@]}" tee "$target" >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${VERSION_CODENAME} ${VERSION_CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fi
  "${as_root[@]}" apt-get update -qq
}

# The newest source version apt knows for a package.
source_version() {
  local version
  version=$(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)
  if [ -z "$version" ]; then
    # A source entry whose index was never fetched.
    "${as_root[@]}" apt-get update -qq
    version=$(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -n 1)
  fi
  [ -n "$version" ] || { log "apt knows no source package $1"; return 1; }
  echo "$version"
}

# Unpacks a Debian source package under $cache/src/NAME-VERSION/tree, downloading it once;
# prints that folder.
fetch_source() {
  local name=$1 version=$2 dir=$cache/src/$1-$2
  if [ ! -f "$dir/tree/.unpacked" ]; then
    if [ ! -f "$dir/dl/.downloaded" ]; then
      log "fetching the source of $name $version"
      rm -rf "$dir/dl" && mkdir -p "$dir/dl"
      # apt's download user cannot write into root's folders: fetch in a world-writable one.
      [ "$(id -u)" -ne 0 ] || chmod 777 "$dir/dl"
      (cd "$dir/dl" && apt-get source -qq --download-only "$name=$version" >&2)
      touch "$dir/dl/.downloaded"
    fi
    rm -rf "$dir/tree"
    dpkg-source -x "$dir"/dl/*.dsc "$dir/tree" >&2
    # dpkg-source leaves copies of the tarballs beside the tree.
    rm -f "$dir"/*.tar.*
    touch "$dir/tree/.unpacked"
  fi
  echo "$dir/tree"
}


# A short hash of what a build depends on besides the source version.
options_key() {
  printf '%s\n' "$@" "$("$host-g++-posix" -dumpfullversion)" | sha256sum | cut -c1-12
}

# Runs a build step quietly into a log; shows the log's end when it fails.
logged() {
  local logfile=$1; shift
  if ! "$@" >>"$logfile" 2>&1; then
    tail -n 40 "$logfile" >&2
    log "failed: $* (whole log: $logfile)"
    return 1
  fi
}

# ---- RtMidi, static, WinMM back end ---------------------------------------------------
rtmidi_options=(-DBUILD_SHARED_LIBS=OFF -DRTMIDI_API_WINMM=ON -DRTMIDI_API_JACK=OFF
                -DRTMIDI_API_ALSA=OFF -DRTMIDI_BUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release)

build_rtmidi() {
  local version tree prefix build logfile
  version=$(source_version rtmidi)
  prefix=$cache/rtmidi-$version-$(options_key "${rtmidi_options[@]}" "$(cat "$here/mingw-w64.cmake")")
  if [ -f "$prefix/.complete" ]; then echo "$prefix"; return 0; fi
  tree=$(fetch_source rtmidi "$version")
  build=$cache/build/$(basename "$prefix")
  logfile=$cache/logs/$(basename "$prefix").log
  log "building RtMidi $version into $prefix (log: $logfile)"
  rm -rf "$prefix" "$build" && mkdir -p "$build" "$cache/logs" && : >"$logfile"
  logged "$logfile" "${slow[@]}" cmake -S "$tree" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${rtmidi_options[@]}"
  logged "$logfile" "${slow[@]}" cmake --build "$build" -j "$jobs"
  logged "$logfile" cmake --install "$build"
  rm -rf "$build"
  touch "$prefix/.complete"
  echo "$prefix"
}

# ---- wxWidgets, static, Unicode, the GUI parts the updater uses -------------------------
# Debian's source has no bundled PNG, JPEG, TIFF or expat, and the toolkit refuses SVG
# output without PNG; zlib comes from libz-mingw-w64-dev. Precompiled headers spare each of
# several hundred files parsing windows.h and the toolkit's headers again.
wx_options=(--with-msw --disable-shared --enable-unicode
            --without-libpng --without-libjpeg --without-libtiff --without-expat
            --with-zlib=sys --with-regex=builtin --without-liblzma --without-libcurl
            --without-opengl --without-libmspack --disable-svg
            --disable-webview --disable-html --disable-htmlhelp --disable-mshtmlhelp
            --disable-xrc --disable-aui --disable-stc --disable-propgrid --disable-ribbon
            --disable-richtext --disable-mediactrl --disable-webrequest --disable-debugreport
            --disable-sound --disable-joystick
            --enable-pch)

build_wx() {
  local version tree prefix build logfile
  version=$(source_version wxwidgets3.2)
  prefix=$cache/wx-$version-$(options_key "${wx_options[@]}")
  if [ -f "$prefix/.complete" ]; then echo "$prefix"; return 0; fi
  tree=$(fetch_source wxwidgets3.2 "$version")
  build=$cache/build/$(basename "$prefix")
  logfile=$cache/logs/$(basename "$prefix").log
  log "building wxWidgets $version into $prefix (20 to 45 minutes on two shared cores; log: $logfile)"
  rm -rf "$prefix" "$build" && mkdir -p "$build" "$cache/logs" && : >"$logfile"
  (cd "$build" && logged "$logfile" "${slow[@]}" "$tree/configure" \
     --host="$host" --build="$("$tree/config.guess")" --prefix="$prefix" \
     CC="$host-gcc-posix" CXX="$host-g++-posix" "${wx_options[@]}")
  logged "$logfile" "${slow[@]}" make -C "$build" -j "$jobs"
  logged "$logfile" make -C "$build" install
  # The unpacked source is large and the download stays: a rebuild unpacks it again.
  rm -rf "$build" "$tree"
  touch "$prefix/.complete"
  echo "$prefix"
}

deps() {
  packages
  rtmidi_prefix=$(build_rtmidi)
  wx_prefix=$(build_wx)
}

# What the builds need from Debian, sources included, so that builds may then run side by side.
packages() {
  install_packages
  ensure_deb_src
  fetch_source rtmidi "$(source_version rtmidi)" >/dev/null
}

# What a CMake configure for Windows needs, as lines a shell can eval.
print_env() {
  printf 'export %s=%q\n' \
    TARVIN_WINDOWS_CACHE "$cache" \
    TARVIN_WINDOWS_TOOLCHAIN "$here/mingw-w64.cmake" \
    TARVIN_WINDOWS_PREFIXES "$rtmidi_prefix;$wx_prefix" \
    TARVIN_WINDOWS_WX_CONFIG "$wx_prefix/bin/wx-config" \
    TARVIN_WINDOWS_RTMIDI_SOURCE "$(fetch_source rtmidi "$(source_version rtmidi)")"
  local setting
  for setting in "${wine_env[@]}"; do printf 'export %s=%q\n' "${setting%%=*}" "${setting#*=}"; done
}

# ---- Wine ------------------------------------------------------------------------------
# A private prefix in the cache; no Mono or Gecko installers (they would ask on a display);
# no ALSA driver, whose failure to find a sound card fills stderr (no MIDI port either way);
# no menu builder, which would copy each Start menu shortcut into this machine's own menus.
# Wine reads Unix file names in the locale's encoding: UTF-8, whatever the caller's.
wine_env=(WINEPREFIX="$cache/wineprefix" WINEDEBUG=-all
          WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv,winemenubuilder.exe=" LC_ALL=C.UTF-8)

ensure_wineprefix() {
  [ -f "$cache/wineprefix/system.reg" ] && return 0
  log "creating the Wine prefix $cache/wineprefix"
  mkdir -p "$cache"
  env -u DISPLAY "${wine_env[@]}" wineboot -i >/dev/null 2>&1 || true
  env "${wine_env[@]}" wineserver -w
  [ -f "$cache/wineprefix/system.reg" ] || { log "wineboot made no prefix"; return 1; }
}

stop_wine() { env "${wine_env[@]}" wineserver -k 2>/dev/null || true; }

# Windows' own DLLs; anything else (libstdc++, winpthread, zlib1...) would have to ship.
system_dll_pattern='^(advapi32|bcrypt|cfgmgr32|comctl32|comdlg32|crypt32|dwmapi|gdi32|gdiplus|hid|imm32|kernel32|msimg32|msvcrt|ole32|oleacc|oleaut32|rpcrt4|secur32|setupapi|shell32|shlwapi|ucrtbase|user32|usp10|uxtheme|version|winhttp|wininet|winmm|winspool|ws2_32|api-ms-win-.*)\.(dll|drv)$'

check_system_dlls() {
  local exe dlls dll bad=0
  for exe in "$@"; do
    dlls=$("$host-objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    log "$(basename "$exe") needs: $(echo $dlls)"
    for dll in $dlls; do
      if ! [[ $dll =~ $system_dll_pattern ]]; then
        log "$(basename "$exe") needs $dll, which Windows does not ship"
        bad=1
      fi
    done
  done
  return $bad
}

# ---- Probes ----------------------------------------------------------------------------
xvfb_pid=
cleanup_probe() {
  stop_wine
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}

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

probe() {
  local build=$cache/probe-build emulator
  emulator=$(IFS=';'; echo "env;-u;DISPLAY;${wine_env[*]};wine")
  trap cleanup_probe EXIT
  ensure_wineprefix
  export TARVIN_WINDOWS_PREFIXES="$rtmidi_prefix;$wx_prefix"
  log "building the probes in $build"
  "${slow[@]}" cmake -S "$here/probe" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" -DGTEST_SOURCE_DIR=/usr/src/googletest \
    -DwxWidgets_CONFIG_EXECUTABLE="$wx_prefix/bin/wx-config" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" >"$build.log" 2>&1 \
    || { tail -n 30 "$build.log" >&2; return 1; }
  "${slow[@]}" cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 \
    || { tail -n 30 "$build.log" >&2; return 1; }
  check_system_dlls "$build"/*.exe

  log "googletest under Wine, by ctest"
  # A server kept running spares each test Wine's start-up of several seconds. Its service
  # processes are started here, away from ctest: started by a test, they would hold its
  # output pipe open and ctest would wait for them until its time-out.
  env "${wine_env[@]}" wineserver -p
  env -u DISPLAY "${wine_env[@]}" wine wineboot >/dev/null 2>&1
  ctest --test-dir "$build" --output-on-failure

  log "MIDI output ports under Wine"
  env -u DISPLAY "${wine_env[@]}" wine "$build/midi_ports.exe"

  log "a wxWidgets window under Wine on Xvfb"
  # Wine's desktop process, started by the runs above without a display, must not serve it.
  stop_wine
  start_xvfb
  env "${wine_env[@]}" wine "$build/wx_window.exe" 60 &
  local app=$!
  if ! timeout 90 xdotool search --sync --onlyvisible --name '^Tarvin probe$' >/dev/null; then
    log "the window did not appear"; kill "$app" 2>/dev/null; return 1
  fi
  sleep 2
  import -window root "$build/wx_window.png"
  log "screenshot: $build/wx_window.png"
  # The accelerator, not a kill: the window must close as a person would close it. Xvfb has
  # no window manager to activate a window: the keyboard focus is set directly.
  xdotool search --onlyvisible --name '^Tarvin probe$' windowfocus --sync key ctrl+q
  if ! timeout 20 bash -c "while kill -0 $app 2>/dev/null; do sleep 0.2; done"; then
    log "the window did not close on Ctrl+Q"; kill "$app" 2>/dev/null; return 1
  fi
  wait "$app"
  log "probes passed"
}


# ---- The core and tarvin-send for Windows ----------------------------------------------
# RtMidi's one source file is compiled into the project with the Windows multimedia back
# end, so nothing of it is built or cached apart. Both builds of tarvin-send must agree
# byte for byte on what an export writes, and say the same of a machine without ports.
core() {
  local build=${TARVIN_WINDOWS_CORE_BUILD:-$repo/build-windows} emulator linux_send started=$SECONDS
  install_packages "${core_packages[@]}"
  ensure_deb_src
  local rtmidi_tree
  rtmidi_tree=$(fetch_source rtmidi "$(source_version rtmidi)")
  emulator=$(IFS=';'; echo "env;-u;DISPLAY;${wine_env[*]};wine")
  trap stop_wine EXIT
  ensure_wineprefix

  log "building the core, tarvin-send.exe and the core's tests in $build (log: $build/build.log)"
  mkdir -p "$build"
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIN_COMPILER_CACHE=ON \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" -DTARVIN_WINDOW=OFF -DTARVIN_WITH_JACK=OFF \
    -DTARVIN_RTMIDI_SOURCE="$rtmidi_tree" -DGTEST_SOURCE_DIR=/usr/src/googletest \
    -DBUILD_TESTING=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" >"$build/build.log" 2>&1 \
    || { tail -n 30 "$build/build.log" >&2; return 1; }
  "${slow[@]}" cmake --build "$build" -j "$jobs" >>"$build/build.log" 2>&1 \
    || { tail -n 40 "$build/build.log" >&2; return 1; }
  check_system_dlls "$build"/bin/*.exe "$build"/tests/*.exe

  log "the core's tests under Wine"
  # Wine's services start here, away from ctest's output pipe (see probe).
  env "${wine_env[@]}" wineserver -p
  env -u DISPLAY "${wine_env[@]}" wine wineboot >/dev/null 2>&1
  ctest --test-dir "$build" --output-on-failure

  linux_send=${TARVIN_LINUX_SEND:-$repo/build/bin/tarvin-send}
  if [ ! -x "$linux_send" ]; then
    log "building the Linux tarvin-send to compare with"
    "$repo/scripts/install-deps.sh"
    cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$repo/build" -j "$jobs" --target tarvin-send >/dev/null
  fi
  compare_sends "$linux_send" "$build/bin/tarvin-send.exe"
  stop_wine
  log "core for Windows passed in $((SECONDS - started)) s"
}

# Runs tarvin-send.exe under Wine; its output with Windows line ends made Unix ones.
wine_send() {
  env -u DISPLAY "${wine_env[@]}" wine "$windows_send" "$@"
}

compare_sends() {
  local linux=$1 windows_send=$2 work sizes file size a b failed=0
  work=$(mktemp -d)
  # The packet sizes are the ones the program offers, read from its own refusal.
  sizes=$("$linux" export /dev/null -o - --packet 0 2>&1 | sed -n 's/.*one of \(.*\), not .*/\1/p' | tr -d ',' || true)
  [ -n "$sizes" ] || { log "no packet sizes from tarvin-send"; return 1; }
  "$repo/scripts/make-demo-image.sh" "$work/demo.hex" 60670
  for file in "$work/demo.hex" "$repo"/tests/fuzz/corpus/*; do
    for size in $sizes; do
      a=0; b=0
      "$linux" export "$file" -o "$work/linux.syx" --packet "$size" >/dev/null 2>&1 || a=$?
      # A Windows path for Wine: Z: is the root of the file system.
      wine_send export "Z:$file" -o "Z:$work/windows.syx" --packet "$size" >/dev/null 2>&1 || b=$?
      if [ "$a" != "$b" ]; then
        log "export $(basename "$file") --packet $size: status $a on Linux, $b on Windows"; failed=1
      elif [ "$a" = 0 ] && ! cmp -s "$work/linux.syx" "$work/windows.syx"; then
        log "export $(basename "$file") --packet $size: the messages differ"; failed=1
      fi
      rm -f "$work/linux.syx" "$work/windows.syx"
    done
  done
  log "export: the same status and bytes for every file and packet size ($sizes)"

  # A folder whose name is not ASCII: the program must reach it in UTF-16, as Windows names it.
  local folder="$work/Mise à jour – Прошивка"
  mkdir -p "$folder"
  cp "$work/demo.hex" "$folder/démo.hex"
  "$linux" export "$work/demo.hex" -o "$work/linux.syx" >/dev/null
  if ! wine_send export "Z:$folder/démo.hex" -o "Z:$folder/sortie.syx" >/dev/null 2>"$work/said" \
     || ! cmp -s "$work/linux.syx" "$folder/sortie.syx"; then
    log "export in a non-ASCII folder failed: $(tr -d '\r' <"$work/said")"; failed=1
  fi

  # Wine offers no MIDI output here: list must say so on standard error, list nothing,
  # and end as it does on a machine without ports (status 0).
  local listed said status=0
  listed=$(wine_send list 2>"$work/said") || status=$?
  said=$(tr -d '\r' <"$work/said")
  log "tarvin-send.exe list: status $status, said: $said"
  if [ "$status" != 0 ] || [ -n "$listed" ] || [[ $said != "tarvin-send: "* ]]; then
    log "list on a machine without ports: expected status 0, no ports and one line of ours"; failed=1
  fi
  rm -rf "$work"
  return $failed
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
ours_on_disk() { (cd "$cache/wineprefix/drive_c" && find . -ipath '*tarvin*' | sort); }
ours_in_registry() {
  local root export=$cache/registry-export.reg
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
  window_title=$setup expect_window 60 '^control Static: License Agreement$' '^control Button: I &Agree$' \
    || { kill "$app"; return 1; }
  press "^$setup\$" alt+a
  window_title=$setup expect_window 20 '^control Static: Choose Users$' \
    '^control Button: Install just for me$' '^control Button: Install for anyone using this computer$' \
    || { kill "$app"; return 1; }
  press "^$setup\$" alt+n
  window_title=$setup expect_window 20 '^control Static: Choose Components$' || { kill "$app"; return 1; }
  # Cancel asks whether to quit; Return says yes.
  press "^$setup\$" Escape
  wine_check wait "Tarvin Firmware Updater" 20 >/dev/null
  sleep 0.5
  xdotool key --clearmodifiers Return
  wait_exit "$app" 30 || { log "the installer did not end on Cancel"; kill "$app"; return 1; }
}

# Installs silently for $1 (CurrentUser or AllUsers) with tarvin-send on the PATH of the
# environment key $2, checks what Windows and its user would look for, then uninstalls by the
# entry's own command and checks that PATH is as it was. $4: "added" (the default) when PATH
# must gain the bin folder, "too-long" when it must stay as it is, or "/NoPath" to ask that.
install_and_uninstall() {
  local mode=$1 env_key=$2 installer=$3 path=${4:-added} root=HKCU uninstall_key path_before path_after
  local options=("/$mode")
  [ "$path" != /NoPath ] || options+=(/NoPath)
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
  if [ "$mode" = CurrentUser ]; then
    expected='\\AppData\\Local\\Programs\\Tarvin Firmware Updater$'
  else
    expected='^C:\\Program Files\\Tarvin Firmware Updater$'
  fi
  [[ $location =~ $expected ]] || { log "installed for $mode into $location"; return 1; }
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
  [ "$(reg_value "$uninstall_key" UninstallString)" = "\"$location\\Uninstall.exe\" /$mode" ] \
    || { log "UninstallString: $(reg_value "$uninstall_key" UninstallString)"; return 1; }
  [[ $(reg_value "$uninstall_key" EstimatedSize) =~ ^0x[0-9a-f]*[1-9a-f] ]] \
    || { log "EstimatedSize: $(reg_value "$uninstall_key" EstimatedSize)"; return 1; }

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
    expect_window 90 "^title: $window_title\$" '^status 1: No firmware loaded$' || { kill "$app"; return 1; }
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

# ---- The updater's window for Windows, its test under Wine, the installer and the zip ----
# Builds tarvin-updater.exe against the cached wxWidgets, runs it from a folder whose name
# is not ASCII on a private X display, works its menus and dialogs by key presses as a
# person would, packs the NSIS installer and the zip, installs silently and starts the
# installed updater once. The packages and a screenshot stay in the build folder.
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

wine_check() { env "${wine_env[@]}" wine "$build/tests/window_check.exe" "$@" | tr -d '\r'; }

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

window_app() {
  local build=${TARVIN_WINDOWS_APP_BUILD:-$repo/build-windows-app} started=$SECONDS rtmidi_tree
  local work folder installed version
  install_packages
  ensure_deb_src
  wx_prefix=$(build_wx)
  rtmidi_tree=$(fetch_source rtmidi "$(source_version rtmidi)")
  trap cleanup_probe EXIT
  ensure_wineprefix

  log "building tarvin-updater.exe and tarvin-send.exe in $build (log: $build/build.log)"
  mkdir -p "$build"
  make_signing_certificate "$build/signing"
  # The toolchain file searches the cached libraries' folders as it does MinGW's own.
  export TARVIN_WINDOWS_PREFIXES="$wx_prefix"
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIN_COMPILER_CACHE=ON \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" -DTARVIN_WINDOW=ON -DTARVIN_WITH_JACK=OFF \
    -DwxWidgets_CONFIG_EXECUTABLE="$wx_prefix/bin/wx-config" \
    -DTARVIN_RTMIDI_SOURCE="$rtmidi_tree" -DGTEST_SOURCE_DIR=/usr/src/googletest \
    -DBUILD_TESTING=ON >"$build/build.log" 2>&1 \
    || { tail -n 30 "$build/build.log" >&2; return 1; }
  "${slow[@]}" cmake --build "$build" -j "$jobs" --target tarvin-updater tarvin-send window_check \
    >>"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log" >&2; return 1; }
  check_system_dlls "$build"/bin/*.exe

  # The folder as installed, under a name that is not ASCII, with a firmware file to load.
  work=$build/wine-run
  rm -rf "$work" && mkdir -p "$work"
  folder="$work/Mise à jour – Прошивка"
  cmake --install "$build" --prefix "$folder" >>"$build/build.log" 2>&1
  "$repo/scripts/make-demo-image.sh" "$folder/Firmware/Tarvin.hex" 60670

  stop_wine
  start_xvfb
  env "${wine_env[@]}" wineserver -p
  log "the updater under Wine on $DISPLAY, from $folder"
  work_the_window "Z:$folder/bin/tarvin-updater.exe" "$build/updater-windows.png"

  log "packing the installer and the zip"
  (cd "$build" && cpack -G "NSIS;ZIP" >>"$build/build.log" 2>&1) \
    || { tail -n 40 "$build/build.log" >&2; return 1; }
  version=$(sed -n 's/^TARVIN_VERSION_FILE:INTERNAL=//p' "$build/CMakeCache.txt")
  local installer=$build/tarvin-updater-$version-win64.exe zip=$build/tarvin-updater-$version-win64.zip
  [ -f "$installer" ] && [ -f "$zip" ] || { log "cpack made no installer or zip"; return 1; }
  log "installer: $(du -k "$installer" | cut -f1) KB; zip: $(du -k "$zip" | cut -f1) KB"
  local listing
  listing=$(unzip -Z1 "$zip")
  for file in bin/tarvin-updater.exe bin/tarvin-send.exe Firmware/README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    grep -qx "tarvin-updater-$version-win64/$file" <<<"$listing" \
      || { log "the zip lacks $file"; return 1; }
  done

  verify_signatures "$installer" "$zip"
  # It asks for administrator rights only of an administrator (who may still install for
  # themselves alone); anyone else installs without being asked.
  grep -aq 'level="highestAvailable"' "$installer" \
    || { log "the installer does not run without administrator rights"; return 1; }

  local before_files before_registry
  before_files=$(ours_on_disk)
  before_registry=$(ours_in_registry)
  log "the installer's pages, by keys"
  installer_pages "$installer"
  # For one user, without administrator; with other folders on that user's PATH, which must
  # come back exactly as they were; then without PATH, as asked.
  wine_reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\Other Tools;C:\Tools\bin' /f
  install_and_uninstall CurrentUser 'HKCU\Environment' "$installer"
  install_and_uninstall CurrentUser 'HKCU\Environment' "$installer" /NoPath
  # A value longer than the installer's strings is left whole rather than cut short.
  wine_reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$(printf 'C:\\Tool %04d;' $(seq 120))C:\\Last" /f
  install_and_uninstall CurrentUser 'HKCU\Environment' "$installer" too-long
  wine_reg delete 'HKCU\Environment' /v Path /f
  # For all users, onto the system's PATH.
  install_and_uninstall AllUsers 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' "$installer"

  # Nothing of ours is left behind (nor by the cancelled installer): no file, folder or
  # shortcut, no registry key or value.
  local after
  after=$(ours_on_disk)
  [ "$after" = "$before_files" ] || { log "the uninstallers left files:"; diff <(echo "$before_files") <(echo "$after") >&2; return 1; }
  after=$(ours_in_registry)
  [ "$after" = "$before_registry" ] || { log "the uninstallers left registry entries:"; diff <(echo "$before_registry") <(echo "$after") >&2; return 1; }
  log "the window for Windows passed in $((SECONDS - started)) s"
}

case "${1:-deps}" in
  deps) deps ;;
  packages) packages ;;
  env) deps; print_env ;;
  probe) deps; probe ;;
  core) core ;;
  app) window_app ;;
  *) echo "usage: $0 [deps|packages|probe|env|core|app]" >&2; exit 2 ;;
esac
