#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up of the built desktop program on a real X server (Xvfb with openbox): the time
from starting the process to its main window being mapped and viewable, and the resident
memory one second later, over several runs with a fresh settings store each.

Usage: bench/app/run_startup.py [build/app/zelvano] [RUNS]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def visible(env):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zelvano"], env=env,
                         capture_output=True, text=True).stdout
    return out.split()


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/app/zelvano")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    display = ":78"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    time.sleep(1)
    env = dict(os.environ, DISPLAY=display)
    env.pop("QT_QPA_PLATFORM", None)
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stderr=subprocess.DEVNULL)
    time.sleep(1)
    times, memory = [], []
    try:
        for _ in range(runs):
            tmp = tempfile.mkdtemp(prefix="zelvano-bench-")
            os.mkdir(os.path.join(tmp, "run"), 0o700)
            run_env = dict(env, ZELVANO_REGISTRY=os.path.join(tmp, "registry.db"),
                           XDG_RUNTIME_DIR=os.path.join(tmp, "run"), XDG_CONFIG_HOME=os.path.join(tmp, "config"))
            start = time.monotonic()
            p = subprocess.Popen([program], env=run_env, cwd=tmp, stderr=subprocess.DEVNULL)
            while not visible(run_env):
                if time.monotonic() - start > 20:
                    raise RuntimeError("no window")
            times.append((time.monotonic() - start) * 1000)
            time.sleep(1)
            memory.append(rss_mb(p.pid))
            p.terminate()
            p.wait(10)
            shutil.rmtree(tmp, ignore_errors=True)
    finally:
        wm.terminate()
        xvfb.terminate()
    print(f"start-up to a viewable main window, {runs} runs: median {statistics.median(times):.0f} ms, "
          f"max {max(times):.0f} ms (target < 500 ms)")
    print(f"resident memory 1 s after start: median {statistics.median(memory):.1f} MB, "
          f"max {max(memory):.1f} MB (target < 80 MB)")


if __name__ == "__main__":
    main()
