#!/usr/bin/env bash
# Prepares the Windows cross build: MinGW-w64 (posix threads), Wine, NSIS, and RtMidi and
# wxWidgets built for 64-bit Windows from Debian's own source packages; then builds with the
# presets windows-core and windows-app and has ctest run the tests through Wine, the
# cross-compiling emulator (the tests themselves are in tests/windows/).
#   scripts/windows/windows.sh deps    install packages, fetch sources, build the libraries (default)
#   scripts/windows/windows.sh packages  install packages and fetch sources, nothing more
#   scripts/windows/windows.sh probe   deps, then build small probes and run them under Wine
#   scripts/windows/windows.sh env     print the variables the presets and later steps use
#   scripts/windows/windows.sh core    builds the core, tarvin-send.exe and the core's tests for
#                              Windows (no wxWidgets needed) and runs them under Wine, with
#                              tarvin-send.exe checked against the Linux build in build/
#                              and sending through an emulated WinMM interface (tools/winmm)
#   scripts/windows/windows.sh app     deps, then builds tarvin-updater.exe, tests its window under
#                              Wine on Xvfb (an update through the emulated WinMM interface
#                              among it), packs the installer and the zip and installs it
# With TARVIN_BUILD_ONLY set, core and app build and stop before Wine runs anything.
# Everything built lives outside the clone, in $TARVIN_WINDOWS_CACHE (default
# /var/cache/tarvin-windows for root, ~/.cache/tarvin-windows otherwise), in folders keyed
# by the package version and a hash of the build options: a second run only checks them.
# TARVIN_WINEPREFIX gives a run a Wine prefix of its own instead of the cache's.
set -euo pipefail
# A failed step inside $(...) must stop the script too.
shopt -s inherit_errexit

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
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

log() { printf '[windows] %s\n' "$*" >&2; }

# ---- Debian packages ------------------------------------------------------------------
# The default MinGW-w64 compilers use win32 threads and lack std::thread: the posix ones.
# `wine` gives the wine/wineserver commands over wine64.
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          libz-mingw-w64-dev wine wine64 nsis dpkg-dev googletest cmake make ccache
          xvfb xauth xdotool imagemagick unzip osslsigncode openssl gettext icoutils
          locales)

# What the core's build and its tests under Wine need: no NSIS, no display.
core_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
               libz-mingw-w64-dev wine wine64 dpkg-dev googletest cmake make ccache gettext icoutils)

# shellcheck source=../lib/packages.sh
source "$repo/scripts/lib/packages.sh"
install_packages() { install_missing_packages "${@:-${packages[@]}}"; }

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
      | as_root tee "$target" >/dev/null
  else
    . /etc/os-release
    as_root tee "$target" >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${VERSION_CODENAME} ${VERSION_CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fi
  as_root apt-get update -qq
}

# The newest source version apt knows for a package.
source_version() {
  local version
  version=$(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)
  if [ -z "$version" ]; then
    # A source entry whose index was never fetched.
    as_root apt-get update -qq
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
  log "building wxWidgets $version into $prefix (about 3 minutes on two idle cores; log: $logfile)"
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

# What a CMake configure for Windows needs (the presets windows-core and windows-app read
# it): exported here, or printed as lines a shell can eval.
#   export_env RTMIDI_SOURCE WX_PREFIX
export_env() {
  export TARVIN_WINDOWS_CACHE=$cache
  export TARVIN_WINDOWS_RTMIDI_SOURCE=$1
  export TARVIN_WINDOWS_PREFIXES=$2
  export TARVIN_WINDOWS_WX_CONFIG=${2:+$2/bin/wx-config}
  # Wine, as ctest runs the cross-built tests: no display unless a test brings its own.
  TARVIN_WINDOWS_EMULATOR=$(IFS=';'; echo "env;-u;DISPLAY;${wine_env[*]};wine")
  export TARVIN_WINDOWS_EMULATOR
}

print_env() {
  export_env "$(fetch_source rtmidi "$(source_version rtmidi)")" "$wx_prefix"
  TARVIN_WINDOWS_PREFIXES="$rtmidi_prefix;$wx_prefix"
  local name
  for name in TARVIN_WINDOWS_CACHE TARVIN_WINDOWS_RTMIDI_SOURCE TARVIN_WINDOWS_PREFIXES \
              TARVIN_WINDOWS_WX_CONFIG TARVIN_WINDOWS_EMULATOR; do
    printf 'export %s=%q\n' "$name" "${!name}"
  done
  printf 'export TARVIN_WINDOWS_TOOLCHAIN=%q\n' "$here/mingw-w64.cmake"
  local setting
  for setting in "${wine_env[@]}"; do printf 'export %s=%q\n' "${setting%%=*}" "${setting#*=}"; done
}

# ---- Wine ------------------------------------------------------------------------------
# A private prefix in the cache; no Mono or Gecko installers (they would ask on a display);
# no ALSA driver, whose failure to find a sound card fills stderr (no MIDI port either way);
# no menu builder, which would copy each Start menu shortcut into this machine's own menus.
# Wine reads Unix file names in the locale's encoding: UTF-8, whatever the caller's.
# TARVIN_WINEPREFIX gives a run a prefix of its own (made on first use).
wineprefix=${TARVIN_WINEPREFIX:-$cache/wineprefix}
wine_env=(WINEPREFIX="$wineprefix" WINEDEBUG=-all
          WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv,winemenubuilder.exe=" LC_ALL=C.UTF-8)

ensure_wineprefix() {
  [ -f "$wineprefix/system.reg" ] && return 0
  log "creating the Wine prefix $wineprefix"
  mkdir -p "$(dirname "$wineprefix")"
  env -u DISPLAY "${wine_env[@]}" wineboot -i >/dev/null 2>&1 || true
  env "${wine_env[@]}" wineserver -w
  [ -f "$wineprefix/system.reg" ] || { log "wineboot made no prefix"; return 1; }
}

stop_wine() { env "${wine_env[@]}" wineserver -k 2>/dev/null || true; }

# Windows' own DLLs; anything else (libstdc++, winpthread, zlib1...) would have to ship.
system_dll_pattern='^(advapi32|bcrypt|cfgmgr32|comctl32|comdlg32|crypt32|dwmapi|gdi32|gdiplus|hid|imm32|kernel32|msimg32|msvcrt|ole32|oleacc|oleaut32|rpcrt4|secur32|setupapi|shell32|shlwapi|ucrtbase|user32|usp10|uxtheme|version|winhttp|wininet|winmm|winspool|ws2_32|api-ms-win-.*)\.(dll|drv)$'

check_system_dlls() {
  local exe dlls dll bad=0
  for exe in "$@"; do
    dlls=$("$host-objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u)
    log "$(basename "$exe") needs: ${dlls//$'\n'/ }"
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
# shellcheck source=../lib/xvfb.sh
source "$repo/scripts/lib/xvfb.sh"
cleanup_probe() {
  stop_wine
  xvfb_stop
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
  # No auto-repeat: a key's release delayed by a loaded machine would press it again.
  xvfb_start 800x600x24 -r || { log "Xvfb did not start"; return 1; }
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


# The Linux build's tarvin-send, which the Windows one is compared with, and tarvin-instrument,
# whose decoder judges what the emulated WinMM interface played; built when missing.
linux_programs() {
  export TARVIN_LINUX_SEND=${TARVIN_LINUX_SEND:-$repo/build/bin/tarvin-send}
  local instrument
  instrument=$(dirname "$TARVIN_LINUX_SEND")/tarvin-instrument
  if { [ ! -x "$TARVIN_LINUX_SEND" ] || [ ! -x "$instrument" ]; } && [ -z "${TARVIN_BUILD_ONLY:-}" ]; then
    log "building the Linux tarvin-send and tarvin-instrument"
    "$repo/scripts/install-deps.sh"
    (cd "$repo" && cmake --preset default >/dev/null)
    cmake --build "$repo/build" -j "$jobs" --target tarvin-send tarvin-instrument >/dev/null
  fi
}

# ---- The core and tarvin-send for Windows ----------------------------------------------
# RtMidi's one source file is compiled into the project with the Windows multimedia back
# end, so nothing of it is built or cached apart. The tests are ctest's, run through Wine as
# the cross-compiling emulator: the core's tests, and tarvin-send.exe against the Linux
# build's (tests/windows/send_agrees.sh).
core() {
  local build=${TARVIN_WINDOWS_CORE_BUILD:-$repo/build-windows} started=$SECONDS
  install_packages "${core_packages[@]}"
  ensure_deb_src
  export_env "$(fetch_source rtmidi "$(source_version rtmidi)")" ""
  # Built ahead by .ci/run beside other steps: the Wine prefix and the Linux build are theirs.
  [ -n "${TARVIN_BUILD_ONLY:-}" ] || ensure_wineprefix

  linux_programs

  log "building the core, tarvin-send.exe and the core's tests in $build (log: $build/build.log)"
  mkdir -p "$build"
  (cd "$repo" && cmake --preset windows-core -B "$build") >"$build/build.log" 2>&1 \
    || { tail -n 30 "$build/build.log" >&2; return 1; }
  "${slow[@]}" cmake --build "$build" -j "$jobs" >>"$build/build.log" 2>&1 \
    || { tail -n 40 "$build/build.log" >&2; return 1; }
  check_system_dlls "$build"/bin/*.exe "$build"/tests/*.exe
  [ -z "${TARVIN_BUILD_ONLY:-}" ] || return 0

  log "the core's tests under Wine"
  env -u DISPLAY ctest --test-dir "$build" --output-on-failure
  log "core for Windows passed in $((SECONDS - started)) s"
}

# ---- The updater's window for Windows, its test under Wine, the installer and the zip ----
# Builds tarvin-updater.exe against the cached wxWidgets; ctest then works its window under
# Wine on a private display, packs and installs it (tests/windows/window_test.sh).
window_app() {
  local build=${TARVIN_WINDOWS_APP_BUILD:-$repo/build-windows-app} started=$SECONDS
  install_packages
  ensure_deb_src
  wx_prefix=$(build_wx)
  export_env "$(fetch_source rtmidi "$(source_version rtmidi)")" "$wx_prefix"
  [ -n "${TARVIN_BUILD_ONLY:-}" ] || ensure_wineprefix
  linux_programs

  log "building tarvin-updater.exe and tarvin-send.exe in $build (log: $build/build.log)"
  mkdir -p "$build"
  (cd "$repo" && cmake --preset windows-app -B "$build") >"$build/build.log" 2>&1 \
    || { tail -n 30 "$build/build.log" >&2; return 1; }
  "${slow[@]}" cmake --build "$build" -j "$jobs" \
    --target tarvin-updater tarvin-send window_check emulated_winmm translations installer_texts \
    >>"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log" >&2; return 1; }
  check_system_dlls "$build"/bin/*.exe
  [ -z "${TARVIN_BUILD_ONLY:-}" ] || return 0

  ctest --test-dir "$build" --output-on-failure -L '^window$'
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
