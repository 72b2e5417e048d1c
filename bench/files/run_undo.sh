#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Undo against the run it undoes, and what the flushes to the disk cost, with zelvano-cli
# as a user runs it:
#   1. RENAMES (40,000) small files in folders of 100, renamed by one
#      `translate-files DIR --all-files --all-subfolders --name`, then put back by
#      `translate-files --undo`: wall time of each and the ratio undo/run (target at most 2).
#      Both again under eatmydata, which makes every fsync and fdatasync return at once, so
#      that the ratio of the work itself shows apart from the disk.
#   2. REWRITES (10,000) small files whose contents are converted
#      (`--all-files --all-subfolders --entry`), with the undo journal and with --no-undo,
#      each as it runs and under eatmydata: the difference is what the flushes cost, in all
#      and per file.
# Each measurement is the median of ROUNDS (3) runs on a fresh tree. The journal and the
# trees live under /tmp (a disk, not memory, on most systems: the flushes are what is
# measured); the settings are the defaults.
# Usage: bench/files/run_undo.sh [BUILD_DIR] [RENAMES] [REWRITES] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
renames=${2:-40000}
rewrites=${3:-10000}
rounds=${4:-3}
cli=$(realpath "$build/cli/zelvano-cli")
command -v eatmydata > /dev/null || { echo "eatmydata is needed (scripts/setup.sh installs it)" >&2; exit 1; }
work=$(mktemp -d /tmp/zelvano-undo-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state ZELVANO_REGISTRY=$work/no-settings.db

make_tree() { # folder, count, bytes of content
  python3 - "$1" "$2" "$3" <<'PY'
import os, sys
root, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
line = b"Privet, mir! Shchuka i yozh.\n"
for i in range(count):
    folder = os.path.join(root, "papka_%d" % (i // 100))
    if i % 100 == 0:
        os.makedirs(folder)
    with open(os.path.join(folder, "dom_mama_%d.txt" % i), "wb") as f:
        f.write((line * (size // len(line) + 1))[:size])
PY
  sync
}

seconds() { # command... ; prints the wall time in seconds
  /usr/bin/time -f "%e" -o "$work/time" "$@" > /dev/null 2>> "$work/errors"
  cat "$work/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "1. undo of $renames renames against the run (median of $rounds)"
for wrap in "" eatmydata; do
  : > "$work/run" && : > "$work/undo"
  for ((r = 0; r < rounds; r++)); do
    rm -rf "$work/tree" "$work/state" && make_tree "$work/tree" "$renames" 30
    seconds $wrap "$cli" translate-files "$work/tree" --all-files --all-subfolders --name >> "$work/run"
    seconds $wrap "$cli" translate-files --undo >> "$work/undo"
    [[ -e "$work/tree/papka_0/dom_mama_0.txt" ]] || { echo "the undo did not put the names back" >&2; exit 1; }
  done
  run=$(median < "$work/run")
  undo=$(median < "$work/undo")
  awk -v w="${wrap:-flushed to the disk}" -v r="$run" -v u="$undo" \
    'BEGIN { printf "  %-22s run %7.2f s, undo %7.2f s, undo/run %.2f\n", w ":", r, u, u / r }'
done

echo "2. the flushes of $rewrites rewritten files (median of $rounds)"
for journal in "" --no-undo; do
  for wrap in "" eatmydata; do
    : > "$work/run"
    for ((r = 0; r < rounds; r++)); do
      rm -rf "$work/tree" "$work/state" && make_tree "$work/tree" "$rewrites" 300
      seconds $wrap "$cli" translate-files "$work/tree" --all-files --all-subfolders --entry $journal >> "$work/run"
    done
    median < "$work/run" > "$work/median-${journal:-undo}-${wrap:-sync}"
  done
  synced=$(cat "$work/median-${journal:-undo}-sync")
  unsynced=$(cat "$work/median-${journal:-undo}-eatmydata")
  awk -v j="${journal:-with the journal}" -v s="$synced" -v u="$unsynced" -v n="$rewrites" \
    'BEGIN { printf "  %-17s flushed %7.2f s, not flushed %7.2f s: the flushes cost %.2f s, %.3f ms a file\n", j ":", s, u, s - u, (s - u) * 1000 / n }'
done
