#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Reproduces the file translation figures:
#   1. a tree of 10,000 small files, names and contents converted in one run;
#   2. one 1 GiB text file converted by `zelvano-cli translate-files --entry`, against
#      `zelvano-cli convert` on the same file (peak memory and time from /usr/bin/time);
#   3. the same run on the converted file, which has nothing left to convert, against
#      reading it once through the converter (`zelvano-cli convert FILE > /dev/null`: the
#      conversion is what tells whether anything changes) and against `cat FILE > /dev/null`,
#      all from the page cache;
#   4. a 1 GiB sparse file (a line of text, then a hole) with nothing to convert.
# Usage: bench/files/run.sh [BUILD_DIR] [SIZE_MIB]   (defaults: build, 1024)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
size=${2:-1024}
bench=$build/bench/files/zelvano_files_bench
cli=$build/cli/zelvano-cli
work=$(mktemp -d /tmp/zelvano-files-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$bench" tree 10000 "$work/tree"
rm -rf "$work/tree"

"$bench" text "$size" "$work/big.txt"
measure() { # label, output file, command...
  local label=$1 output=$2
  shift 2
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$output"
  read -r seconds kib < "$work/time"
  awk -v l="$label" -v s="$seconds" -v k="$kib" -v mib="$size" \
    'BEGIN { printf "%s: %.2f s, %.0f MiB/s of input, peak RSS %.1f MiB\n", l, s, mib / s, k / 1024 }'
}
measure "zelvano-cli convert FILE > OUT (same folder)" "$work/converted.txt" "$cli" convert "$work/big.txt"
measure "zelvano-cli translate-files FILE --entry" /dev/null "$cli" translate-files "$work/big.txt" --entry
if cmp -s "$work/big.txt" "$work/converted.txt"; then echo "same result: yes"; else echo "same result: NO"; exit 1; fi

# 3. Nothing to convert: the file is read once and never copied.
inode() { stat -c %i "$1"; }
before=$(inode "$work/big.txt")
cat "$work/big.txt" > /dev/null
measure "cat FILE > /dev/null" /dev/null cat "$work/big.txt"
measure "zelvano-cli convert FILE > /dev/null (reading the file once, converted)" /dev/null \
  "$cli" convert "$work/big.txt"
measure "zelvano-cli translate-files FILE --entry, nothing to convert" /dev/null \
  "$cli" translate-files "$work/big.txt" --entry
if [ "$(inode "$work/big.txt")" = "$before" ]; then echo "file left in place: yes"; else echo "file left in place: NO"; exit 1; fi

# 4. A sparse file: only its text is read, and it stays as it is.
printf '42\n' > "$work/sparse.txt"
truncate -s "${size}M" "$work/sparse.txt"
measure "zelvano-cli translate-files SPARSE --entry, nothing to convert" /dev/null \
  "$cli" translate-files "$work/sparse.txt" --entry
echo "sparse file allocated: $(du -k "$work/sparse.txt" | cut -f1) KiB of $((size * 1024)) KiB"
