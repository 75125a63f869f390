#!/usr/bin/env bash
# Installs the Debian packages the updater needs; with --test, also what the tests need.
# Does nothing when everything is already there.
set -euo pipefail

packages=(build-essential cmake ccache pkg-config libwxgtk3.2-dev librtmidi-dev libjack-jackd2-dev libasound2-dev
          jackd2 xvfb xauth xdotool alsa-utils gettext wx3.2-i18n librsvg2-bin)
if [ "${1:-}" = "--test" ]; then
  packages+=(googletest libgtest-dev xdotool x11-utils imagemagick icnsutils clang libclang-rt-14-dev
             valgrind nlohmann-json3-dev python3-yaml bash-completion zsh fish locales fonts-vlgothic
             # the window read as a screen reader reads it: AT-SPI on a private session bus
             dbus-daemon at-spi2-core python3-pyatspi
             # MIDI through PipeWire's JACK library, on private PipeWire daemons
             pipewire pipewire-bin pipewire-jack
             # the scripts' and the C++ files' own checks (scripts/checks/)
             shellcheck clang-format clang-tidy
             # the menu entry's and the metainfo's validators
             desktop-file-utils appstream appstream-util)
fi

# shellcheck source=lib/packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/packages.sh"
install_missing_packages "${packages[@]}"
