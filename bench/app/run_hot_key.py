#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A hot key in another program: from the press of Ctrl+Shift+X (and back with
Ctrl+Shift+C) to the converted text of a 10,000-character GTK entry (zenity), observed on
the accessibility bus; the baseline is one keystroke typed into the same entry.

Starts its own D-Bus session (the accessibility bus comes up from it), Xvfb, openbox,
Zelvano with a fresh settings store, and zenity.

Usage: bench/app/run_hot_key.py [build] [SAMPLES] [CHARACTERS]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time


def main():
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ or os.environ.get("ZELVANO_BENCH_SESSION") != "1":
        # A private session bus, so the accessibility bus is this run's own.
        env = dict(os.environ, ZELVANO_BENCH_SESSION="1")
        return subprocess.call(["dbus-run-session", "--", sys.executable, *sys.argv], env=env)
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    samples = sys.argv[2] if len(sys.argv) > 2 else "20"
    characters = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    tmp = tempfile.mkdtemp(prefix="zelvano-hotkey-bench-")
    processes = []
    try:
        read, write = os.pipe()
        processes.append(subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                           "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL))
        os.close(write)
        with os.fdopen(read) as pipe:
            display = ":" + pipe.readline().strip()
        runtime = os.path.join(tmp, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, DISPLAY=display, ZELVANO_REGISTRY=os.path.join(tmp, "registry.db"),
                   XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                   XDG_DATA_HOME=os.path.join(tmp, "data"), LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("QT_QPA_PLATFORM", None)
        processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL))
        processes.append(subprocess.Popen([os.path.join(build, "app", "zelvano"), "-hide"], env=env,
                                          stdout=subprocess.DEVNULL))
        socket = os.path.join(runtime, "zelvano", "Zelvano 6.0.socket")
        for _ in range(200):
            if os.path.exists(socket):
                break
            time.sleep(0.1)
        words = "Privet mir shchuka zhizn' "
        text = (words * (characters // len(words) + 1))[:characters]
        processes.append(subprocess.Popen(["zenity", "--entry", "--title=Bench", f"--entry-text={text}"],
                                          env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for _ in range(200):
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Bench$"], env=env,
                                    capture_output=True, text=True).stdout.split()
            if window:
                break
            time.sleep(0.1)
        subprocess.run(["xdotool", "windowactivate", "--sync", window[0]], env=env)
        time.sleep(1)
        subprocess.run(["xdotool", "key", "End"], env=env)
        time.sleep(0.5)
        print(f"GTK entry of {characters} characters, {samples} rounds (each: there and back)")
        return subprocess.call([os.path.join(build, "bench", "app", "hot_key_latency"), samples,
                                str(characters)], env=env)
    finally:
        for p in reversed(processes):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
