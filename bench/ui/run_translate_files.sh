#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Translate Files dialog's run against zelvano-cli on a tree of small files, and the
# cost of the undo journal. Usage: bench/ui/run_translate_files.sh [BUILD_DIR] [COUNT] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
QT_QPA_PLATFORM=offscreen "$build/bench/ui/translate_files_dialog_bench" "$build/cli/zelvano-cli" "${2:-10000}" "${3:-5}"
