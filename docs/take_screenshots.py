#!/usr/bin/env python3
"""Takes the README's screenshots of the main window, English and Russian interface.

Runs the built program under its own Xvfb and openbox with a temporary settings store,
types a line into the top pane, and captures the window with ImageMagick's `import`.

Usage: docs/take_screenshots.py [build/app/zelvano]   (needs Xvfb, openbox, xdotool, import)
"""

import os
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(env, *args):
    return subprocess.run(args, env=env, capture_output=True, text=True).stdout.strip()


def wait_window(env):
    for _ in range(100):
        found = run(env, "xdotool", "search", "--onlyvisible", "--name", "^(Zelvano|Зелвано)").split()
        if found:
            time.sleep(1.0)
            return found[0]
        time.sleep(0.1)
    raise RuntimeError("no window")


def set_language(store, language):
    db = sqlite3.connect(store)
    key = 1
    for name in ("Software", "Orlaso", "Zelvano"):
        key = db.execute("SELECT id FROM registry_keys WHERE parent = ? AND name = ?", (key, name)).fetchone()[0]
    db.execute("INSERT OR REPLACE INTO registry_values(key, name, folded, type, data) VALUES (?, 'LangID', 'LANGID', 3, ?)",
               (key, language.to_bytes(2, "little")))
    db.commit()
    db.close()


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/app/zelvano")
    tmp = tempfile.mkdtemp(prefix="zelvano-shots-")
    runtime = os.path.join(tmp, "run")
    os.mkdir(runtime, 0o700)
    display = ":77"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"])
    time.sleep(1)
    env = dict(os.environ, DISPLAY=display, ZELVANO_REGISTRY=os.path.join(tmp, "registry.db"),
               XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(tmp, "config"), LANG="C.UTF-8")
    env.pop("QT_QPA_PLATFORM", None)
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env)
    time.sleep(1)
    try:
        for language, name in ((0x0409, "main-window-en.png"), (0x0419, "main-window-ru.png")):
            if language != 0x0409:
                set_language(env["ZELVANO_REGISTRY"], language)
            p = subprocess.Popen([program], env=env, cwd=tmp)
            window = wait_window(env)
            if language == 0x0409:
                geometry = dict(line.split("=") for line in run(env, "xdotool", "getwindowgeometry", "--shell",
                                                                 window).splitlines())
                run(env, "xdotool", "mousemove", "--window", window, str(int(geometry["WIDTH"]) // 2),
                    str(int(geometry["HEIGHT"]) * 3 // 10), "click", "1")
                run(env, "xdotool", "type", "--delay", "20", "Privet! Eto Zelvano: pishi translitom, ")
                run(env, "xdotool", "type", "--delay", "20", "a vnizu srazu budet kirillica. **Zelvano** ostanetsya.")
                time.sleep(0.5)
            subprocess.run(["import", "-frame", "-window", window, os.path.join(HERE, name)], env=env, check=True)
            run(env, "xdotool", "key", "alt+F4")
            p.wait(10)
    finally:
        wm.terminate()
        xvfb.terminate()


if __name__ == "__main__":
    main()
