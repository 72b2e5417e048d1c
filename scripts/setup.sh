#!/usr/bin/env bash
# Installs what Zelvano needs to build, test and benchmark on Debian 12, from Debian's
# own packages. Safe to run again: it only installs what is missing, and it refreshes the
# package lists once, only when there is something to install.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config clang-format ccache
  # libraries
  libcli11-dev libsqlite3-dev libuchardet-dev qt6-base-dev qt6-base-dev-tools libgl-dev libtag1-dev libxcb1-dev
  libqt6svg6 qt6-translations-l10n libatspi2.0-dev x11proto-dev libxcb-xtest0-dev libxkbcommon-dev
  # tests
  libgtest-dev libgmock-dev python3 xvfb xauth openbox xdotool x11-utils trayer desktop-file-utils id3v2 eyed3 python3-mutagen
  dbus at-spi2-core zenity xclip
  # a browser text area as a target of the hot keys
  chromium
  clang libclang-rt-14-dev
  # the end-to-end tests drive the program through the accessibility bus, as a screen reader does
  python3-gi gir1.2-atspi-2.0 at-spi2-core dbus-daemon
  # the standard transliterations' references and word lists
  liblingua-translit-perl icu-devtools hunspell-ru hunspell-uk hunspell-bg hunspell-sr
  # the code page detection corpus: Latin text beside the Cyrillic
  hunspell-en-us hunspell-de-de hunspell-fr
  # the IBus input method engine, and its end-to-end test: the GTK 3 input module, the IBus
  # client bindings and gdbus (Qt 6's IBus support is in libqt6gui6, which qt6-base-dev brings)
  libibus-1.0-dev ibus ibus-gtk3 gir1.2-ibus-1.0 libglib2.0-bin
  # benchmarks
  libbenchmark-dev libicu-dev valgrind icu-devtools time
  # the cost of flushing to the disk, measured against runs whose flushes do nothing
  eatmydata
)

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
