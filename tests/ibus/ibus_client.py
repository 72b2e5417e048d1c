#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A bare IBus client for the end-to-end test: makes an input context, sends it key events
and prints, as JSON, which keys the engine took, the text committed and the pre-edit.

Usage: ibus_client.py [--password] [--focus-out] TEXT
"""

import json
import sys
import time

import gi

gi.require_version("IBus", "1.0")
from gi.repository import GLib, IBus  # noqa: E402


def main():
    args = sys.argv[1:]
    password = "--password" in args
    focus_out = "--focus-out" in args
    text = [a for a in args if not a.startswith("--")][0]

    IBus.init()
    bus = IBus.Bus()
    if not bus.is_connected():
        sys.exit("not connected to ibus-daemon")
    context = bus.create_input_context("zelvano-e2e")
    context.set_capabilities(IBus.Capabilite.PREEDIT_TEXT | IBus.Capabilite.FOCUS)
    state = {"committed": "", "preedit": "", "taken": []}
    context.connect("commit-text", lambda _c, t: state.update(committed=state["committed"] + t.get_text()))
    context.connect("update-preedit-text", lambda _c, t, _pos, visible: state.update(
        preedit=t.get_text() if visible else ""))
    context.connect("update-preedit-text-with-mode", lambda _c, t, _pos, visible, _mode: state.update(
        preedit=t.get_text() if visible else ""))
    context.connect("hide-preedit-text", lambda _c: state.update(preedit=""))

    def settle(seconds=0.3):
        deadline = time.monotonic() + seconds
        loop = GLib.MainContext.default()
        while time.monotonic() < deadline:
            loop.iteration(False)
            time.sleep(0.01)

    context.focus_in()
    if password:
        context.set_content_type(IBus.InputPurpose.PASSWORD, 0)
    settle()
    for ch in text:
        state["taken"].append(bool(context.process_key_event(IBus.unicode_to_keyval(ch), 0, 0)))
        settle(0.05)
    settle()
    if focus_out:
        context.focus_out()
        settle()
    print(json.dumps(state, ensure_ascii=False))


if __name__ == "__main__":
    main()
