#!/usr/bin/env bash
# Extracts the texts users read from the code into po/tarvin-updater.pot and brings every
# language's .po up to date with it (msgmerge): new texts arrive untranslated, changed ones
# fuzzy, and the build's check refuses both until a translator has seen them.
#   scripts/translations/update-translations.sh           # template and catalogues
#   scripts/translations/update-translations.sh --check   # fails when the template is not the code's
set -euo pipefail
cd "$(dirname "$0")/../.."

template=po/tarvin-updater.pot
# The languages, separated by any white space.
read -r -d '' -a languages <po/LINGUAS || true
extract() {
  # Each reference names its file only, so that moving a line leaves the template as it is.
  local common=(--output="$1" --from-code=UTF-8 --add-comments=TRANSLATORS: --add-location=file
                --package-name="Tarvin Firmware Updater" --msgid-bugs-address="tarvin-updater@orvane.example"
                --copyright-holder="Orvane Instruments")
  # The window's texts (_), the core's and the command line's (N_, Tr), and the Windows
  # installer's (N_; NSIS language strings made from the catalogues at build time).
  { find app cli firmware midi ports text transfer -name '*.cpp' -o -name '*.h'
    echo packaging/windows/installer_texts.def; } | LC_ALL=C sort |
    xgettext --files-from=- "${common[@]}" --language=C++ \
      --keyword=_ --keyword=N_ --keyword=Tr --keyword=wxTRANSLATE
  # The menu entry's and the software centres' texts, into the same catalogues: msgfmt
  # translates them from there at build time.
  xgettext --join-existing "${common[@]}" --language=Desktop packaging/tarvin-updater.desktop.in
  xgettext --join-existing "${common[@]}" packaging/com.orvane.tarvin_updater.metainfo.xml.in
}
# The date xgettext writes says nothing about the texts.
texts_of() { grep -v '^"POT-Creation-Date:' "$1"; }

if [ "${1:-}" = "--check" ]; then
  fresh=$(mktemp)
  trap 'rm -f "$fresh"' EXIT
  extract "$fresh"
  status=0
  if ! diff -u <(texts_of "$template") <(texts_of "$fresh"); then
    echo "$template is not the code's: run scripts/translations/update-translations.sh" >&2
    status=1
  fi
  for language in "${languages[@]}"; do
    po=po/$language.po
    # Every text of the template in the catalogue, translated, none fuzzy.
    missing=$(msgattrib --no-obsolete --untranslated --no-location "$po" | grep -c '^msgid ' || true)
    fuzzy=$(msgattrib --no-obsolete --only-fuzzy --no-location "$po" | grep -c '^msgid ' || true)
    stale=$(msgcmp --use-untranslated "$po" "$template" 2>&1 >/dev/null | grep -c 'this message' || true)
    msgfmt --check --statistics -o /dev/null "$po"
    if [ "$missing" != 0 ] || [ "$fuzzy" != 0 ] || [ "$stale" != 0 ]; then
      echo "$po: $missing untranslated, $fuzzy fuzzy, $stale not in it: translate and run msgfmt" >&2
      msgcmp --use-untranslated "$po" "$template" 2>&1 | head -20 >&2 || true
      status=1
    fi
  done
  exit $status
fi

fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
extract "$fresh"
if [ -f "$template" ] && diff -q <(texts_of "$template") <(texts_of "$fresh") >/dev/null; then
  : # unchanged: keep its date
else
  cp "$fresh" "$template"
fi
for language in "${languages[@]}"; do
  msgmerge --quiet --update --backup=none --add-location=file "po/$language.po" "$template"
done
