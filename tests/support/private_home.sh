#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test with a home, XDG folders and a runtime folder of its own, removed when it
# ends, so that no test reads or writes the user's settings, caches or sockets, and two
# test runs never meet in a shared folder (such as the accessibility bus's socket). The
# test reaches no D-Bus session bus of the user: a test that needs one starts its own.
set -eu
root=$(mktemp -d "${TMPDIR:-/tmp}/zelvano-test-home-XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -m 700 "$root/home" "$root/runtime"
HOME=$root/home
XDG_CONFIG_HOME=$root/home/.config
XDG_DATA_HOME=$root/home/.local/share
XDG_STATE_HOME=$root/home/.local/state
XDG_CACHE_HOME=$root/home/.cache
XDG_RUNTIME_DIR=$root/runtime
export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS XDG_CONFIG_DIRS_OVERRIDE 2>/dev/null || true
status=0
"$@" || status=$?
exit "$status"
