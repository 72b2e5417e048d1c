#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The base platform library, the one zelvano-cli links, includes no header of a desktop
system: each of its sources is run through the preprocessor with the build's own flags
(from compile_commands.json) and every header it reaches is checked."""
import json
import shlex
import subprocess
import sys

DESKTOP_HEADERS = ("/X11/", "/xcb/", "/xkbcommon/", "/atspi-2.0/", "/QtGui/", "/QtDBus/")


def main():
    commands_path, source_folder = sys.argv[1], sys.argv[2].rstrip("/") + "/"
    with open(commands_path, encoding="utf-8") as f:
        commands = [c for c in json.load(f) if c["file"].startswith(source_folder)]
    if not commands:
        print(f"no sources under {source_folder} in {commands_path}")
        return 1
    failures = 0
    for command in commands:
        args = shlex.split(command["command"]) if "command" in command else list(command["arguments"])
        # Drop the object file; list the headers instead of compiling.
        kept = []
        skip = False
        for arg in args:
            if skip:
                skip = False
            elif arg == "-o":
                skip = True
            else:
                kept.append(arg)
        result = subprocess.run(kept + ["-M", "-MF", "/dev/stdout"], cwd=command["directory"],
                                capture_output=True, text=True)
        if result.returncode != 0:
            print(f"{command['file']}: the preprocessor failed:\n{result.stderr}")
            failures += 1
            continue
        headers = result.stdout.replace("\\\n", " ").split()
        for header in headers:
            if any(mark in header for mark in DESKTOP_HEADERS):
                print(f"{command['file']} includes {header}")
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
