#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Zelvano needs on Debian 12, from Debian's own packages. Safe to run again:
# it only installs what is missing, and it refreshes the package lists once, only when
# there is something to install.
#
#   scripts/setup.sh           what building needs (the programs, the unit tests and the
#                              benchmarks: scripts/build.sh builds them all)
#   scripts/setup.sh --tests   also what only running the tests needs: the display server
#                              and programs the end-to-end tests drive, the references of
#                              the standards, the sanitizers, and the tools that build and
#                              check the Debian package (scripts/package.sh)
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config clang-format clang-tidy ccache mold
  # libraries
  libcli11-dev libsqlite3-dev libuchardet-dev qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  libqt6svg6 qt6-translations-l10n libatspi2.0-dev x11proto-dev libxcb-xtest0-dev libxcb-xfixes0-dev libxcb-xinput-dev libxkbcommon-dev
  # the IBus input method engine
  libibus-1.0-dev
  # the icon's PNG sizes are drawn from its SVG
  librsvg2-bin
  # the unit tests and the benchmarks are built with everything else
  libgtest-dev libgmock-dev libbenchmark-dev libicu-dev python3
)

test_packages=(
  # the end-to-end tests: a display server, a window manager and the programs they drive
  xvfb xauth openbox xdotool x11-utils trayer desktop-file-utils id3v2 eyed3 python3-mutagen dbus at-spi2-core zenity xclip
  # browser text areas as targets of the hot keys
  chromium firefox-esr
  # sanitizer builds
  clang libclang-rt-14-dev
  # the end-to-end tests drive the program through the accessibility bus, as a screen reader does
  python3-gi gir1.2-atspi-2.0 dbus-daemon
  # docs/take_screenshots.py captures the windows with ImageMagick's import
  imagemagick
  # the standard transliterations' references and word lists
  liblingua-translit-perl icu-devtools hunspell-ru hunspell-uk hunspell-bg hunspell-sr
  # the code page detection corpus: Latin text beside the Cyrillic
  hunspell-en-us hunspell-de-de hunspell-fr
  # the IBus engine's end-to-end test: the daemon, the GTK 3 input module, the IBus client
  # bindings and gdbus (Qt 6's IBus support is in libqt6gui6, which qt6-base-dev brings)
  ibus ibus-gtk3 gir1.2-ibus-1.0 libglib2.0-bin
  # benchmarks run under these
  valgrind time
  # the cost of flushing to the disk, measured against runs whose flushes do nothing
  eatmydata
  # the Debian package and its checks (scripts/package.sh)
  debhelper dpkg-dev fakeroot lintian appstream file bash-completion zsh
  # the manual pages are checked by formatting them
  groff-base
)

case ${1:-} in
"") ;;
--tests) packages+=("${test_packages[@]}") ;;
*)
  echo "usage: scripts/setup.sh [--tests]" >&2
  exit 2
  ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#packages[@]} packages are installed"
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
echo "setup: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
