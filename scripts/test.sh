#!/usr/bin/env bash
# Builds Zelvano and runs every test. Benchmarks are built but not run. The readers of
# untrusted input also run their seeded random cases under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a second small build of just those tests (build-asan),
# before the main suite, so CTest's summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVANO_SANITIZE=ON -DZELVANO_BUILD_BENCH=OFF \
  -DZELVANO_WERROR=ON >/dev/null
cmake --build build-asan --target profile_reader_fuzz_test
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-asan/tests/storage/profile_reader_fuzz_test --gtest_brief=1

scripts/build.sh
ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc)"
