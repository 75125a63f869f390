#!/usr/bin/env bash
# Holds an installed tree's desktop files to the freedesktop.org and AppStream rules: the
# menu entry (desktop-file-validate) and the metainfo (appstreamcli validate, appstream-util
# validate-strict), each with its texts in every language of po/LINGUAS, and the icon theme's
# SVG and PNGs at the sizes their folders name. Prints what it checked; fails on the first fault.
#   scripts/checks/check-desktop-files.sh SHARE   # the tree's share/ folder (/usr/share of a package)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
share=${1:?usage: check-desktop-files.sh SHARE}
fail() {
  printf 'check-desktop-files: %s\n' "$1" >&2
  exit 1
}
read -r -d '' -a languages <"$root/po/LINGUAS" || true

desktop="$share/applications/tarvin-updater.desktop"
[ -f "$desktop" ] || fail "no $desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the menu entry"
grep -qx "Icon=tarvin-updater" "$desktop" || fail "the menu entry's icon is not the theme name"
# The English text of each key, and a translation of it for each language: one that differs
# from it, but for the name, which stays the product's.
for key in Name GenericName Comment Keywords; do
  english=$(sed -n "s/^$key=//p" "$desktop")
  [ -n "$english" ] || fail "the menu entry has no $key"
  for language in "${languages[@]}"; do
    translated=$(sed -n "s/^$key\[$language\]=//p" "$desktop")
    [ -n "$translated" ] || fail "the menu entry has no ${key}[$language]"
    [ "$key" = Name ] || [ "$translated" != "$english" ] || fail "the menu entry's ${key}[$language] is the English one"
  done
done
echo "menu entry: desktop-file-validate, Name, GenericName, Comment and Keywords in ${languages[*]}"

metainfo="$share/metainfo/com.orvane.tarvin_updater.metainfo.xml"
[ -f "$metainfo" ] || fail "no $metainfo"
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate rejects the metainfo"
appstream-util validate-strict --nonet "$metainfo" || fail "appstream-util validate-strict rejects the metainfo"
python3 - "$metainfo" "${languages[@]}" <<'PYTHON' || fail "the metainfo is not translated"
import sys
import xml.etree.ElementTree as ET

LANG = "{http://www.w3.org/XML/1998/namespace}lang"
component = ET.parse(sys.argv[1]).getroot()
english = [p for p in component.findall("description/p") if LANG not in p.attrib]
for language in sys.argv[2:]:
    for path in ("summary", "screenshots/screenshot/caption"):
        if not [e for e in component.findall(path) if e.get(LANG) == language]:
            sys.exit("no %s in %s" % (path, language))
    translated = [p for p in component.findall("description/p") if p.get(LANG) == language]
    if len(translated) != len(english):
        sys.exit("%d of the description's %d paragraphs in %s" % (len(translated), len(english), language))
PYTHON
echo "metainfo: appstreamcli validate, appstream-util validate-strict, summary, description and caption in ${languages[*]}"

[ -f "$share/icons/hicolor/scalable/apps/tarvin-updater.svg" ] || fail "no scalable icon"
said=$(python3 "$root/tests/packaging/icon_sizes_test.py" "$share/icons/hicolor" LinuxIconTheme 2>&1) || {
  printf '%s\n' "$said" >&2
  fail "the icon theme's PNGs are not the sizes of their folders"
}
sizes=$(find "$share/icons/hicolor" -mindepth 1 -maxdepth 1 -name '*x*' -printf '%f\n' | sed 's|x[0-9]*$||' | sort -n | xargs)
echo "icons: the SVG, and PNGs at $sizes"
