#!/usr/bin/env bash
# The build's install tree passes scripts/checks/check-desktop-files.sh, and a copy changed
# in one place fails it with the fault named: a table of changes and the fault each must bring.
#   tests/packaging/desktop_files_test.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build=${1:?usage: desktop_files_test.sh BUILD_DIR}
check="$root/scripts/checks/check-desktop-files.sh"
for tool in desktop-file-validate appstreamcli appstream-util; do
  if ! command -v "$tool" >/dev/null; then
    echo "desktop_files_test.sh: skipped: no $tool (scripts/install-deps.sh --test)" >&2
    exit 77
  fi
done
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarvin-desktop-files.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
DESTDIR="$tmp/installed" cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 \
  || { cat "$tmp/install.log" >&2; exit 1; }
share="$tmp/installed/usr/share"
failures=0
"$check" "$share" >"$tmp/out" 2>&1 || {
  cat "$tmp/out" >&2
  echo "FAIL: the install tree does not pass" >&2
  failures=$((failures + 1))
}

entry=applications/tarvin-updater.desktop
metainfo=metainfo/com.orvane.tarvin_updater.metainfo.xml
# what changes | the command, run in the copy's share/ | the fault expected (grep -E)
cases=(
  "a language's comment left out|sed -i '/^Comment\\[fr\\]=/d' $entry|no Comment\\[fr\\]"
  "a comment left in English|sed -i 's/^Comment\\[ja\\]=.*/Comment[ja]=Send a new firmware image to a Tarvin synthesizer over MIDI/' $entry|Comment\\[ja\\] is the English one"
  "a key no desktop entry may have|sed -i 's/^Terminal=false/Terminal=false\\nX Foo=1/' $entry|desktop-file-validate rejects"
  "an untranslated paragraph|sed -i '0,/<p xml:lang=\"de\">/{/<p xml:lang=\"de\">/d}' $metainfo|1 of the description's 2 paragraphs in de"
  "no update contact|sed -i '/<update_contact>/d' $metainfo|appstream-util validate-strict rejects"
  "no copyright line|sed -i '/<!-- Copyright /d' $metainfo|appstream-util validate-strict rejects"
  "a PNG in the wrong folder|cp icons/hicolor/32x32/apps/tarvin-updater.png icons/hicolor/48x48/apps/|PNGs are not the sizes"
  "a size missing|rm -r icons/hicolor/24x24|PNGs are not the sizes"
  "no SVG|rm icons/hicolor/scalable/apps/tarvin-updater.svg|no scalable icon"
)
for case in "${cases[@]}"; do
  IFS='|' read -r what change expected <<<"$case"
  rm -rf "$tmp/copy"
  cp -a "$share" "$tmp/copy"
  (cd "$tmp/copy" && eval "$change")
  if "$check" "$tmp/copy" >"$tmp/out" 2>&1; then
    echo "FAIL: $what: the check passes" >&2
    failures=$((failures + 1))
  elif ! grep -qE "$expected" "$tmp/out"; then
    echo "FAIL: $what: the check does not say /$expected/:" >&2
    tail -n 5 "$tmp/out" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "desktop_files_test.sh: the install tree passes; ${#cases[@]} faults named"
