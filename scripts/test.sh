#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Zelvano and runs every test, each under the sanitizers that suit it. Benchmarks are
# built but not run.
#
#   lint        first, the naming check of `ninja lint` (clang-tidy, see .clang-tidy)
#   build-asan  everything (benchmarks too) with AddressSanitizer and
#               UndefinedBehaviorSanitizer, Debug at -O1; the unit and widget suite and then
#               the end-to-end tests run against it, and a finding fails the run
#   build-tsan  the code that runs threads, with ThreadSanitizer; its tests and the hot-key
#               end-to-end test run against it
# Then the Debian package is built and checked (scripts/package.sh). The suppressions in
# tests/sanitizers cover only libraries built without the sanitizers, each entry with its
# reason.
#
# scripts/test.sh --release  also builds the optimised build (scripts/build.sh) and runs the
# whole suite against it, as a user's build is.
set -euo pipefail
cd "$(dirname "$0")/.."

release=0
for arg in "$@"; do
  case $arg in
  --release) release=1 ;;
  *)
    echo "usage: scripts/test.sh [--release]" >&2
    exit 2
    ;;
  esac
done

jobs=$(nproc)
sanitized=(-G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DZELVANO_WERROR=ON)
suppressions=$PWD/tests/sanitizers
# Every test process inherits these (the end-to-end tests' Zelvano too).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:check_initialization_order=1:suppressions=$suppressions/asan.supp"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"

step() { printf '\n=== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

# The naming check first: it reads the sanitized build's compile_commands.json and builds
# no more than the string tables and the .moc files, so a misnamed function fails the run
# before the long builds.
step "Naming of functions and methods (clang-tidy)"
cmake -S . -B build-asan "${sanitized[@]}" -DZELVANO_BUILD_BENCH=ON -DZELVANO_SANITIZE=ON >/dev/null
cmake --build build-asan --target lint

step "AddressSanitizer and UndefinedBehaviorSanitizer: build"
cmake --build build-asan
step "AddressSanitizer and UndefinedBehaviorSanitizer: the unit and widget tests"
ctest --test-dir build-asan --output-on-failure --timeout 900 -j "$jobs" -LE e2e
# The installed program under Xvfb: what it leaves allocated at its end is the toolkit's
# (Qt's plugins, fonts and X11 connections are never freed), so leaks are not looked for
# there; every other finding ends it.
step "AddressSanitizer and UndefinedBehaviorSanitizer: end to end"
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --test-dir build-asan --output-on-failure --timeout 1200 -L e2e

step "ThreadSanitizer: build"
cmake -S . -B build-tsan "${sanitized[@]}" -DZELVANO_BUILD_BENCH=OFF -DZELVANO_SANITIZE_THREAD=ON >/dev/null
threaded=(tests/files/files_test tests/ui/translate_files_dialog_test tests/app/main_window_test
  tests/platform/hot_keys_test tests/platform/accessibility_bus_test)
cmake --build build-tsan --target "${threaded[@]##*/}" zelvano text_target
step "ThreadSanitizer: the threaded tests"
# The undo journal's tests end forked copies with _exit in the middle of a run, to stand
# for a crash: the threads those copies leave behind are meant, not leaks. The crash and
# deep-tree cases repeat one thread's work thousands of times and take minutes under
# ThreadSanitizer; they run under AddressSanitizer above.
single_threaded='KillDuringRewrite.*:ContentStep.StreamedResultEqualsWholeConversion:UndoDeep.*'
single_threaded+=':UndoJournalTest.ARunThatDiesAnywhereIsUndoneExactly:TranslatePath.AVeryDeepTree*'
for test in "${threaded[@]}"; do
  TSAN_OPTIONS="$TSAN_OPTIONS:report_thread_leaks=0" QT_QPA_PLATFORM=offscreen \
    tests/support/private_home.sh "build-tsan/$test" --gtest_brief=1 "--gtest_filter=-$single_threaded"
done
step "ThreadSanitizer: hot keys end to end"
tests/support/private_home.sh dbus-run-session -- python3 tests/app/hot_keys_e2e.py build-tsan/app/zelvano \
  build-tsan/tests/app/text_target

step "The Debian package: build and check"
scripts/package.sh

if ((release)); then
  step "Optimised build and every test"
  scripts/build.sh
  ctest --test-dir build --output-on-failure --timeout 600 -j "$jobs"
fi
step "Done"
