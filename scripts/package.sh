#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from this working copy and checks it: lintian (no errors, no
# warnings), appstreamcli validate, desktop-file-validate, and the installed files
# themselves, unpacked into a scratch folder and run from there (the data must be found
# beside the programs, from any folder). Only the product is built (no tests, no
# benchmarks). The package ends up in build-package/.
#
#   scripts/package.sh            build and check
#   scripts/package.sh --keep     also keep the scratch folder it built in
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
out=$source_dir/build-package
keep=0
[[ ${1:-} == --keep ]] && keep=1

for tool in dpkg-buildpackage dh lintian appstreamcli desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing (scripts/setup.sh --tests)" >&2; exit 1; }
done

scratch=$(mktemp -d /tmp/zelvano-package.XXXXXX)
cleanup() { if ((keep)); then echo "package: built in $scratch"; else rm -rf "$scratch"; fi; }
trap cleanup EXIT

# The sources as they are now, committed or not, but nothing the build made: dpkg-buildpackage
# writes its results beside the source folder, so it builds in a copy of its own.
mkdir "$scratch/zelvano"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [[ -e $f ]] && printf '%s\0' "$f"
done | tar -c --null -T - | tar -x -C "$scratch/zelvano"

start=$SECONDS
# The scratch folder's name differs on every run and reaches the compiler only through
# -ffile-prefix-map, which maps it to "." in what it writes: leaving that option out of the
# compiler cache's key lets one run's objects serve the next where ccache is installed.
export CCACHE_IGNOREOPTIONS="-ffile-prefix-map=*"
# debhelper gives the build a HOME of its own; the cache stays the user's.
if command -v ccache >/dev/null; then
  CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
  export CCACHE_DIR
fi
(
  cd "$scratch/zelvano"
  DEB_BUILD_OPTIONS="nocheck parallel=${ZELVANO_PACKAGE_JOBS:-2}" dpkg-buildpackage -b -us -uc >"$scratch/build.log" 2>&1
) || { tail -40 "$scratch/build.log" >&2; echo "package: dpkg-buildpackage failed" >&2; exit 1; }
echo "package: built in $((SECONDS - start)) s"

deb=$(ls "$scratch"/zelvano_*.deb)
changes=$(ls "$scratch"/zelvano_*.changes)

failed=0
# --fail-on warning: a warning fails as an error does; overrides carry their reason.
if ! lintian --fail-on error,warning --info "$changes"; then
  echo "package: lintian reported errors or warnings" >&2
  failed=1
fi

root=$scratch/root
dpkg -x "$deb" "$root"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || failed=1
desktop-file-validate "$root"/usr/share/applications/zelvano.desktop || failed=1

check() {
  if ! eval "$2"; then
    echo "package: $1" >&2
    failed=1
  fi
}
# The files a user relies on.
for f in usr/bin/zelvano usr/bin/zelvano-cli usr/share/man/man1/zelvano.1.gz usr/share/man/man1/zelvano-cli.1.gz \
  usr/share/bash-completion/completions/zelvano-cli usr/share/zsh/vendor-completions/_zelvano-cli \
  usr/share/icons/hicolor/scalable/apps/zelvano.svg usr/share/icons/hicolor/48x48/apps/zelvano.png \
  usr/share/zelvano/standards/index.txt usr/share/zelvano/standards/iso9.ini usr/share/doc/zelvano/copyright; do
  check "$f is not in the package" "[[ -e '$root/$f' ]]"
done
for program in zelvano zelvano-cli; do
  check "$program is not stripped" "! file -L '$root/usr/bin/$program' | grep -q 'not stripped'"
done

# The unpacked programs, run from another folder with no display and no standards named:
# they find their data beside themselves.
home=$scratch/home
mkdir -p "$home"
run() { (cd / && env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$home" "$@"); }
check "zelvano-cli convert --standard iso9 did not convert" \
  "[[ \$(echo 'Щука' | run '$root/usr/bin/zelvano-cli' convert --standard iso9) == 'Ŝuka' ]]"
check "zelvano-cli --version" "run '$root/usr/bin/zelvano-cli' --version | grep -q '^zelvano-cli '"
check "zelvano --version needs a display" "run '$root/usr/bin/zelvano' --version | grep -q '^zelvano '"
check "zelvano --help does not list -min, -max and -hide" \
  "run '$root/usr/bin/zelvano' --help | grep -q -- '-min' && run '$root/usr/bin/zelvano' --help | grep -q -- '-hide'"
check "the standards folder is not found beside the program" \
  "run '$root/usr/bin/zelvano-cli' standards | grep -q '^iso9 '"

mkdir -p "$out"
cp "$deb" "$out/"
echo "package: $(basename "$deb") in build-package/ ($(du -k "$deb" | cut -f1) KiB), checked in $((SECONDS - start)) s"
exit $failed
