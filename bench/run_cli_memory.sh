#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Converts a 1 GiB file with zelvano-cli and reports its peak memory and throughput.
# Usage: bench/run_cli_memory.sh [build-dir] [scratch-dir]
set -euo pipefail
build=${1:-build}
scratch=${2:-$(mktemp -d)}
input="$scratch/prose-1GiB.txt"
"$build/bench/make_bench_text" cyrillic 128 >"$input"
size=$(stat -c %s "$input")
for direction in "-r" ""; do
  /usr/bin/time -f "%M %e" -o "$scratch/time" "$build/cli/zelvano-cli" convert $direction "$input" >/dev/null
  read -r kb seconds <"$scratch/time"
  python3 -c "import sys; kb,s,size=float(sys.argv[1]),float(sys.argv[2]),int(sys.argv[3]); \
print(f'convert {sys.argv[4] or \"(top to bottom)\"}: {size/2**30:.2f} GiB in {s:.2f} s, {size/2**20/s:.0f} MiB/s, peak memory {kb/1024:.1f} MiB (target < 64 MiB)')" \
    "$kb" "$seconds" "$size" "$direction"
done
rm -f "$input" "$scratch/time"
