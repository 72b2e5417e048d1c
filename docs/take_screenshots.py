#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the README's screenshots: the main window with the English and the Russian
interface, each page of the Options dialog, the profile editor (its Translation tab), and
the Translate Files dialog with the preview of a small folder of transliterated names.

Runs the built program under its own Xvfb and openbox with a temporary settings store,
types a line into the top pane, and captures the windows with ImageMagick's `import`.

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


def open_window(env, main_window, key, title):
    """Presses `key` in the main window and returns the window titled `title` it shows."""
    run(env, "xdotool", "windowactivate", "--sync", main_window, "key", key)
    for _ in range(50):
        found = run(env, "xdotool", "search", "--onlyvisible", "--name", f"^{title}$").split()
        if found:
            return found[0]
        time.sleep(0.1)
    raise RuntimeError(f"no {title} window")


def options_pages(env, main_window):
    """F2 opens the Options dialog with its page list focused; Down shows the next page."""
    dialog = open_window(env, main_window, "F2", "Options")
    time.sleep(1.0)
    for page in ("general", "view", "hot-keys"):
        run(env, "xdotool", "windowactivate", "--sync", dialog)
        subprocess.run(["import", "-frame", "-window", dialog, os.path.join(HERE, f"options-{page}.png")], env=env,
                       check=True)
        run(env, "xdotool", "key", "Down")
        time.sleep(0.5)
    run(env, "xdotool", "key", "Escape")
    time.sleep(0.5)
    run(env, "xdotool", "windowactivate", "--sync", main_window)


def take_profile_editor(env, main_window):
    """F2, the "Profile" page, and a few rows down the Standard profile's translation list."""
    run(env, "xdotool", "windowactivate", "--sync", main_window)
    run(env, "xdotool", "key", "F2")
    time.sleep(1.5)
    options = run(env, "xdotool", "search", "--onlyvisible", "--name", "^Options$").split()[0]
    run(env, "xdotool", "windowactivate", "--sync", options)
    # The page list: its last page; on to the profile box, the tab bar and the list; the
    # seventh row ("ch").
    run(env, "xdotool", "key", "--delay", "100", "End", "Tab", "Tab", "Tab", *(["Down"] * 7))
    time.sleep(0.5)
    subprocess.run(["import", "-frame", "-window", options, os.path.join(HERE, "profile-editor-en.png")], env=env,
                   check=True)
    run(env, "xdotool", "key", "Escape")
    time.sleep(0.5)
    run(env, "xdotool", "windowactivate", "--sync", main_window)


def take_translate_files(env, main_window, tmp):
    """F4, a folder path, All Files, All Folders, All SubFolders, Name and Entry, then Preview."""
    tree = os.path.join(tmp, "Muzyka")
    files = {"Rok/Pesnya o lete.txt": "Pesnya o lete", "Rok/Kino/Gruppa krovi.txt": "Teploe mesto",
             "Zametki.txt": "Spisok del", "Pisma/Privet iz doma.txt": "Privet!"}
    for name, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        with open(os.path.join(tree, name), "w", encoding="utf-8") as f:
            f.write(text)
    dialog = open_window(env, main_window, "F4", "Translate Files")
    run(env, "xdotool", "windowsize", "--sync", dialog, "640", "760")
    run(env, "xdotool", "windowactivate", "--sync", dialog)
    time.sleep(0.5)
    # The path box has the focus; "...", Selected Folder, All Files, All Folders, All
    # SubFolders, Name and Entry follow it; Preview is pressed by its mnemonic.
    run(env, "xdotool", "type", "--delay", "10", tree)
    run(env, "xdotool", "key", "--delay", "60", "Tab", "Tab", "Tab", "space", "Tab", "space", "Tab", "space",
        "Tab", "space", "Tab", "space", "alt+v")
    time.sleep(2.0)
    subprocess.run(["import", "-frame", "-window", dialog, os.path.join(HERE, "translate-files-preview.png")],
                   env=env, check=True)
    run(env, "xdotool", "key", "Escape")
    time.sleep(0.5)
    run(env, "xdotool", "windowactivate", "--sync", main_window)


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/app/zelvano")
    tmp = tempfile.mkdtemp(prefix="zelvano-shots-")
    runtime = os.path.join(tmp, "run")
    os.mkdir(runtime, 0o700)
    # Xvfb picks a free display number and writes it to the pipe.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = ":" + pipe.readline().strip()
    env = dict(os.environ, DISPLAY=display, ZELVANO_REGISTRY=os.path.join(tmp, "registry.db"),
               XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
               XDG_DATA_HOME=os.path.join(tmp, "data"), XDG_STATE_HOME=os.path.join(tmp, "state"), LANG="C.UTF-8")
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
            if language == 0x0409:
                options_pages(env, window)
                take_profile_editor(env, window)
                take_translate_files(env, window, tmp)
            run(env, "xdotool", "key", "alt+F4")
            p.wait(10)
    finally:
        wm.terminate()
        xvfb.terminate()


if __name__ == "__main__":
    main()
