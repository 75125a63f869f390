#!/usr/bin/env bash
# Builds the Debian package in build-package/ with the distribution's hardening flags, and
# holds it to the system's rules: the menu entry, metainfo and icons (translated, and
# desktop-file-validate, appstreamcli validate, appstream-util validate-strict), lintian
# (no error, nothing about manual pages), the one version everywhere, the layout, a manual
# page for each command, tarvin-send's completions where the shells look, and "Open With"
# for .hex files without taking them from the text editor. Prints a summary; fails on the
# first fault.
#   scripts/checks/check-linux-package.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-package"

"$root/scripts/install-deps.sh"
# shellcheck source=../lib/packages.sh
source "$root/scripts/lib/packages.sh"
install_missing_packages desktop-file-utils appstream appstream-util lintian xdg-utils libglib2.0-bin fakeroot \
  man-db bash-completion zsh fish

summary=()
pass() {
  summary+=("ok    $1")
}
fail() {
  printf 'check-linux-package: %s\n' "$1" >&2
  exit 1
}

# The distribution's flags, as a Debian package build passes them (dh folds CPPFLAGS into
# the compiler's flags for CMake). Not the path maps: they name this clone's folder, and
# would key the compiler cache on it.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath"
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
if [ -f "$build/CMakeCache.txt" ] && ! grep -qF -- "$CXXFLAGS" "$build/CMakeCache.txt"; then
  rm -rf "$build" # flags are read at the first configure only
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DTARVIN_COMPILER_CACHE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log" >&2; exit 1; }
[ -z "${TARVIN_BUILD_ONLY:-}" ] || exit 0  # .ci/run builds ahead of the step
rm -f "$build"/tarvin-updater_*.deb
(cd "$build" && fakeroot cpack -G DEB >"$build/cpack.log" 2>&1) || { tail -n 40 "$build/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/tarvin-updater_*.deb)
pass "built $(basename "$deb") ($(du -k "$deb" | cut -f1) KB)"

tree="$build/unpacked"
rm -rf "$tree"
dpkg-deb -x "$deb" "$tree"

# One version: the package's, each program's --version and the changelog's.
version=$(dpkg-deb -f "$deb" Version)
shown=$("$tree/usr/bin/tarvin-send" --version | head -n 1)
shown=${shown#tarvin-send }
debian_form=${shown/ RC /"~rc"}
[ "$debian_form" = "$version" ] || fail "the package is $version, tarvin-send --version says $shown"
for program in tarvin-updater tarvin-instrument; do
  [ "$(DISPLAY='' "$tree/usr/bin/$program" --version | head -n 1)" = "$program $shown" ] \
    || fail "$program --version does not say $shown"
done
changelog_version=$(zcat "$tree/usr/share/doc/tarvin-updater/changelog.gz" | sed -n '1s/^tarvin-updater (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's last entry is $changelog_version, the package $version"
grep -q "version=\"$version\"" "$tree"/usr/share/metainfo/*.metainfo.xml || fail "the metainfo has no release $version"
pass "version $version everywhere (\"$shown\" shown)"

# The layout: programs beside their Firmware folder, commands linked to them.
for program in tarvin-updater tarvin-send tarvin-instrument; do
  [ "$(readlink "$tree/usr/bin/$program")" = "../lib/tarvin-updater/bin/$program" ] \
    || fail "/usr/bin/$program is not a link to ../lib/tarvin-updater/bin/$program"
done
[ -f "$tree/usr/lib/tarvin-updater/Firmware/README.txt" ] || fail "no Firmware folder beside bin/"
for file in copyright changelog.gz THIRD-PARTY-NOTICES.txt; do
  [ -f "$tree/usr/share/doc/tarvin-updater/$file" ] || fail "no /usr/share/doc/tarvin-updater/$file"
done
pass "layout: /usr/lib/tarvin-updater/{bin,Firmware}, links in /usr/bin, copyright and notices"

# A manual page for each command, that man renders without a word of complaint.
for program in tarvin-updater tarvin-send tarvin-instrument; do
  page="$tree/usr/share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "no manual page for $program"
  complaints=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) \
    || fail "man -l cannot render $program.1.gz"
  [ -z "$complaints" ] || fail "man -l complains about $program.1.gz: $complaints"
done
pass "manual pages: tarvin-updater, tarvin-send, tarvin-instrument (man -l renders them)"

# tarvin-send's completions where each shell looks for them: bash-completion and fish search
# the data folders (XDG_DATA_DIRS, here the unpacked tree's first; fish only for a command it
# finds, and with its own configuration, in a home of its own here), zsh its fpath.
share="$tree/usr/share"
shell_home="$build/shell-home"
rm -rf "$shell_home"
mkdir -p "$shell_home"
[ -f "$share/zsh/vendor-completions/_tarvin-send" ] || fail "no zsh completion"
zsh -fc 'source /etc/zsh/zshenv 2>/dev/null; print -l $fpath' | grep -qx /usr/share/zsh/vendor-completions \
  || fail "zsh does not look in /usr/share/zsh/vendor-completions"
zsh -n "$share/zsh/vendor-completions/_tarvin-send" || fail "zsh cannot parse its completion"
found=$(XDG_DATA_DIRS="$share:/usr/share" bash -c 'source /usr/share/bash-completion/bash_completion &&
  _completion_loader tarvin-send; complete -p tarvin-send' 2>&1) || true
[ "$found" = "complete -F _tarvin_send tarvin-send" ] || fail "bash-completion does not find the completion: $found"
found=$(HOME="$shell_home" XDG_CONFIG_HOME="$shell_home/config" XDG_DATA_HOME="$shell_home/data" \
  XDG_DATA_DIRS="$share:/usr/share" PATH="$tree/usr/bin:$PATH" fish -c 'complete -C "tarvin-send "' 2>&1 |
  cut -f1 | sort | xargs)
[ "$found" = "check check-interface export list send" ] || fail "fish does not find the completion: $found"
pass "completions: bash-completion and fish find them, zsh looks where they are"

# The menu entry, the metainfo and the icons, translated and valid; one home page everywhere.
desktop_said=$("$root/scripts/checks/check-desktop-files.sh" "$tree/usr/share") || fail "the desktop files are not right"
while IFS= read -r line; do
  case $line in
    "menu entry:"* | "metainfo:"* | "icons:"*) pass "$line" ;;
  esac
done <<<"$desktop_said"
homepage=$(dpkg-deb -f "$deb" Homepage)
[ -n "$homepage" ] || fail "the package names no Homepage"
grep -qF "<url type=\"homepage\">$homepage</url>" "$tree"/usr/share/metainfo/*.metainfo.xml \
  || fail "the metainfo's home page is not the package's, $homepage"
grep -qx "Source: $homepage" "$tree/usr/share/doc/tarvin-updater/copyright" \
  || fail "the copyright file's Source is not the package's home page, $homepage"
pass "home page $homepage: the package's, the metainfo's and the copyright file's"

lintian_out="$build/lintian.txt"
lintian --fail-on error --display-level ">=warning" "$deb" >"$lintian_out" 2>&1 || {
  cat "$lintian_out" >&2
  fail "lintian reports errors"
}
# Every program has its page, and the pages are clean.
if grep -E '^[EW]: .*(no-manual-page|binary-without-manpage|manpage|manual-page)' "$lintian_out" >&2; then
  fail "lintian warns about the manual pages"
fi
pass "lintian: no error ($(grep -c '^W:' "$lintian_out" || true) warnings, in $(basename "$lintian_out"))"

# "Open With": a private desktop with a text editor that is the default for plain text,
# as every desktop's own defaults list makes one, and the package's files added.
desk="$build/open-with"
rm -rf "$desk"
mkdir -p "$desk/data/applications" "$desk/config"
# GIO passes over an entry whose command is not there: the entry's, from the unpacked tree.
sed "s|^Exec=\"/usr/|Exec=\"$tree/usr/|" "$tree/usr/share/applications/tarvin-updater.desktop" \
  >"$desk/data/applications/tarvin-updater.desktop"
[ ! -e "$tree/usr/share/mime" ] || fail "the package brings MIME types of its own"
if find "$tree" -name '*mimeapps.list' | grep -q .; then fail "the package sets default applications"; fi
cat >"$desk/data/applications/text-editor.desktop" <<'EOF'
[Desktop Entry]
Type=Application
Name=Text Editor
Exec=true %U
MimeType=text/plain;
EOF
printf '[Default Applications]\ntext/plain=text-editor.desktop\n' >"$desk/data/applications/defaults.list"
cp "$desk/data/applications/defaults.list" "$desk/data/applications/mimeapps.list"
update-desktop-database "$desk/data/applications"
printf ':0410000001020304E2\n:00000001FF\n' >"$desk/Tarvin.hex"
(
  export XDG_DATA_HOME="$desk/data" XDG_DATA_DIRS="$desk/data:/usr/share" XDG_CONFIG_HOME="$desk/config" \
    XDG_CONFIG_DIRS="$desk/config"
  unset XDG_CURRENT_DESKTOP
  type=$(gio info -a standard::content-type "$desk/Tarvin.hex" | sed -n 's/.*standard::content-type: //p')
  [ "$type" = text/plain ] || fail ".hex is $type, not plain text"
  gio_says=$(gio mime "$type")
  gio_default=$(sed -n 's/^Default application for .*: //p' <<<"$gio_says")
  [ "$gio_default" = text-editor.desktop ] || fail "gio's default for .hex is $gio_default"
  grep -qx $'\ttarvin-updater.desktop' <<<"$gio_says" || fail "gio does not offer the updater for .hex"
  xdg_default=$(xdg-mime query default "$(xdg-mime query filetype "$desk/Tarvin.hex")")
  [ "$xdg_default" = text-editor.desktop ] || fail "xdg-mime's default for .hex is $xdg_default"
)
pass "Open With: .hex stays text/plain, the text editor its default (gio, xdg-mime), the updater offered"

printf '%s\n' "${summary[@]}"
