#!/usr/bin/env bash
# Builds Zelvano and runs every test. Benchmarks are built but not run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc)"
