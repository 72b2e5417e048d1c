#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the engine benchmarks side by side and prints each figure as a ratio of medians
# (CPU time) against its target. Usage: bench/run_engine.sh [build-dir]
set -euo pipefail
build=${1:-build}
json=${ZELVANO_BENCH_JSON:-$(mktemp)}
[[ -n "${ZELVANO_BENCH_JSON:-}" ]] || trap 'rm -f "$json"' EXIT
[[ -n "${ZELVANO_BENCH_REUSE:-}" ]] || "$build/bench/engine_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, re, sys
runs = {re.sub(r"/iterations:\d+", "", b["run_name"]): b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
def ms(name):
    b = runs[name]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["cpu_time"] * scale
rows = []
for d in ("TopToBottom", "BottomToTop"):
    engine = ms(f"BM_Engine/{d}")
    rows.append((f"{d}: reference / engine", ms(f"BM_Reference/{d}") / engine, ">= 50"))
    rows.append((f"{d}: ICU BGN, fed line by line as uconv does / engine", ms(f"BM_Icu/{d}") / engine, ">= 25"))
    rows.append((f"{d}: iconv / engine (engine speed as a share of iconv's)", ms(f"BM_Iconv/{d}") / engine,
                 ">= 0.8" if d == "TopToBottom" else ">= 1.0"))
for d in ("TopToBottom", "BottomToTop"):
    rows.append((f"{d}: 2,000-character pane text, microseconds", ms(f"BM_PaneText/{d}") * 1000, "< 10"))
    rows.append((f"{d}: the same with the conversion kept, microseconds", ms(f"BM_PaneTextKept/{d}") * 1000,
                 "< BM_PaneText"))
print(f"{'figure':66} {'measured':>10}  target")
for name, value, target in rows:
    print(f"{name:66} {value:10.2f}  {target}")
print()
for name in sorted(runs):
    print(f"  {name:28} median CPU {ms(name):10.3f} ms")
PY
