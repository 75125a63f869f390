#!/usr/bin/env bash
# The macOS build's libraries, from their sources, for both kinds of Mac (arm64 and x86_64)
# and for macOS $MACOSX_DEPLOYMENT_TARGET on: wxWidgets and googletest built as universal
# static libraries, RtMidi's source, which the project compiles in itself
# (TARVIN_RTMIDI_SOURCE). Nothing of Homebrew's is linked: the bundle must start on a Mac
# without it. The workflow caches PREFIX, keyed on this file.
#   scripts/macos/macos-deps.sh PREFIX
set -euo pipefail

prefix=${1:?usage: $0 PREFIX}
: "${MACOSX_DEPLOYMENT_TARGET:?set MACOSX_DEPLOYMENT_TARGET (11.0)}"
wx_version=3.2.6
rtmidi_version=5.0.0
gtest_version=1.14.0
archs="arm64;x86_64"
jobs=$(sysctl -n hw.ncpu)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$prefix"

fetch() { curl -fsSL --retry 3 "$1" | tar -xz -C "$work"; }

# wxWidgets: Cocoa, every image and text library its own built-in copy (--disable-sys-libs),
# none of the parts the updater does not use.
curl -fsSL --retry 3 "https://github.com/wxWidgets/wxWidgets/releases/download/v$wx_version/wxWidgets-$wx_version.tar.bz2" \
  | tar -xj -C "$work"
mkdir -p "$work/wx-build"
(cd "$work/wx-build" && "$work/wxWidgets-$wx_version/configure" --prefix="$prefix/wx" \
   --with-osx_cocoa --disable-shared --enable-unicode --disable-sys-libs \
   --enable-universal_binary="${archs//;/,}" --with-macosx-version-min="$MACOSX_DEPLOYMENT_TARGET" \
   --without-libtiff --without-liblzma --without-libcurl --without-opengl \
   --disable-webview --disable-html --disable-xrc --disable-aui --disable-stc --disable-propgrid \
   --disable-ribbon --disable-richtext --disable-mediactrl --disable-webrequest --disable-debugreport)
make -C "$work/wx-build" -j"$jobs"
make -C "$work/wx-build" install

fetch "https://github.com/google/googletest/archive/refs/tags/v$gtest_version.tar.gz"
cmake -S "$work/googletest-$gtest_version" -B "$work/gtest-build" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_GMOCK=OFF -DCMAKE_OSX_ARCHITECTURES="$archs" \
  -DCMAKE_OSX_DEPLOYMENT_TARGET="$MACOSX_DEPLOYMENT_TARGET" -DCMAKE_INSTALL_PREFIX="$prefix/googletest"
cmake --build "$work/gtest-build" -j"$jobs"
cmake --install "$work/gtest-build"

fetch "https://github.com/thestk/rtmidi/archive/refs/tags/$rtmidi_version.tar.gz"
rm -rf "$prefix/rtmidi"
mv "$work/rtmidi-$rtmidi_version" "$prefix/rtmidi"
