#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end test of the desktop program under Xvfb with the openbox window manager.

Starts its own X server and window manager, runs the built `zelvano` with a private
settings store (ZELVANO_REGISTRY), lock folder and configuration folder, types into the
top pane with xdotool and reads what was saved from the store with sqlite3.

Usage: desktop_e2e.py PATH_TO_ZELVANO
"""

import ctypes
import os
import resource
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
APP_KEY = ["Software", "Orlaso", "Zelvano"]
ATSPI_DRIVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_drive.py")


def process_group_members(group):
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group:  # the fields after the name: state, ppid, pgrp
            members.append(int(entry))
    return members


def python_with_atspi():
    """An interpreter that has the GObject bindings of AT-SPI (Debian's own python3 does)."""
    for python in (sys.executable, "/usr/bin/python3"):
        probe = subprocess.run([python, "-c", "import gi; gi.require_version('Atspi', '2.0')"],
                               capture_output=True)
        if probe.returncode == 0:
            return python
    return None


# Every wait is stretched by this factor: on a busy machine (a build flushing to disk, for
# one) the X server and the window manager can stall for many seconds, and a wait that is
# merely slow must not fail the test.
PATIENCE = float(os.environ.get("ZELVANO_E2E_PATIENCE", "4"))


def wait_for(predicate, timeout=15.0, interval=0.1):
    deadline = time.monotonic() + timeout * PATIENCE
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(interval)
    return None


class Keyboard:
    """The X server's key map, through Xlib.

    xdotool types a character the map does not hold by binding it to a spare key, pressing
    that key and unbinding it at once. The program reads the new map only when it handles
    the map's change notice; on a busy machine that is after the unbinding, and the key
    press then yields no text. A character bound here for good before it is typed never
    goes through that round trip.
    """

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int)]
        self.x.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        self.x.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_int)]
        self.x.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                                  ctypes.c_int]
        self.display = display
        self.bound = set()

    def hold(self, text):
        """Binds every non-ASCII character of `text` the map lacks to a key of its own."""
        wanted = sorted({c for c in text if ord(c) > 0x7e} - self.bound)
        if not wanted:
            return
        d = self.x.XOpenDisplay(self.display.encode())
        if not d:
            raise RuntimeError(f"cannot open display {self.display}")
        try:
            low, high = ctypes.c_int(), ctypes.c_int()
            self.x.XDisplayKeycodes(d, ctypes.byref(low), ctypes.byref(high))
            count = high.value - low.value + 1
            per_key = ctypes.c_int()
            syms = self.x.XGetKeyboardMapping(d, low.value, count, ctypes.byref(per_key))
            n = per_key.value
            # The highest free keys: xdotool takes the lowest one for its own round trips.
            free = [low.value + k for k in range(count - 1, -1, -1)
                    if not any(syms[k * n + i] for i in range(n))]
            self.x.XFree(syms)
            if len(free) < len(wanted) + 1:
                raise RuntimeError("no free keys left in the key map")
            for c, code in zip(wanted, free):
                # Unicode key symbols: the character itself, and its capital with Shift.
                pair = (ctypes.c_ulong * 2)(0x1000000 | ord(c), 0x1000000 | ord(c.upper()[0]))
                self.x.XChangeKeyboardMapping(d, code, 2, pair, 1)
            self.x.XSync(d, 0)
        finally:
            self.x.XCloseDisplay(d)
        self.bound.update(wanted)


class Desktop:
    """Xvfb on a display number it picks itself (-displayfd, so parallel runs never
    collide) and openbox, for the whole test run."""

    def __init__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        env = dict(os.environ, DISPLAY=self.display)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # openbox is ready when it has claimed the root window for EWMH.
        wait_for(lambda: b"_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True).stdout)
        self.keyboard = Keyboard(self.display)

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


class Store:
    """Reads the settings store the program wrote."""

    def __init__(self, path):
        self.path = path

    def _key(self, db, names):
        key = 1
        for name in names:
            row = db.execute("SELECT id FROM registry_keys WHERE parent = ? AND name = ?", (key, name)).fetchone()
            if row is None:
                return None
            key = row[0]
        return key

    def value(self, names, value_name):
        if not os.path.exists(self.path):
            return None
        db = sqlite3.connect(self.path)
        try:
            key = self._key(db, names)
            if key is None:
                return None
            row = db.execute("SELECT type, data FROM registry_values WHERE key = ? AND name = ?",
                             (key, value_name)).fetchone()
            return None if row is None else (row[0], bytes(row[1]))
        finally:
            db.close()

    def pane_text(self, name):
        found = self.value(APP_KEY, name)
        if found is None:
            return None
        data = found[1].decode("utf-16-le")
        return data[:-1] if data.endswith("\0") else data

    def patch_options(self, **fields):
        """Rewrites u32 fields of the stored "Options" record, by byte offset."""
        db = sqlite3.connect(self.path)
        try:
            key = self._key(db, APP_KEY)
            data = bytearray(db.execute("SELECT data FROM registry_values WHERE key = ? AND name = 'Options'",
                                        (key,)).fetchone()[0])
            for offset, value in fields.values():
                struct.pack_into("<I", data, offset, value)
            db.execute("UPDATE registry_values SET data = ? WHERE key = ? AND name = 'Options'", (bytes(data), key))
            db.commit()
        finally:
            db.close()

    def set_string(self, value_name, text):
        db = sqlite3.connect(self.path)
        try:
            key = self._key(db, APP_KEY)
            db.execute("UPDATE registry_values SET type = 1, data = ? WHERE key = ? AND name = ?",
                       ((text + "\0").encode(), key, value_name))
            db.commit()
        finally:
            db.close()

    def placement(self):
        found = self.value(APP_KEY, "Options")
        if found is None or len(found[1]) != 308:
            return None
        fields = struct.unpack_from("<3I8i", found[1], 4)
        return {"length": fields[0], "showCmd": fields[2], "rect": fields[7:11]}


class DesktopProgramTest(unittest.TestCase):
    def setUp(self):
        # A fresh X server and window manager for every test, so one that stalls or dies
        # cannot take the following tests with it.
        self.desktop = Desktop()
        self.tmp = tempfile.mkdtemp(prefix="zelvano-e2e-")
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, DISPLAY=self.desktop.display, ZELVANO_REGISTRY=os.path.join(self.tmp, "registry.db"),
                        XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        XDG_DATA_HOME=os.path.join(self.tmp, "data"), XDG_STATE_HOME=os.path.join(self.tmp, "state"),
                        LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.store = Store(self.env["ZELVANO_REGISTRY"])
        self.processes = []
        self.peers = []

    def tearDown(self):
        for p in self.peers:
            p.terminate()
            p.wait()
        for n, p in enumerate(self.processes):
            if p.poll() is None:
                p.kill()
                p.wait()
            if p.returncode != 0:
                with open(os.path.join(self.tmp, f"run{n}.log"), errors="replace") as log:
                    sys.stderr.write(f"--- run {n} ended with {p.returncode}:\n{log.read()}\n")
        shutil.rmtree(self.tmp, ignore_errors=True)
        self.desktop.close()

    # -- helpers ---------------------------------------------------------------------------
    def start(self, *args, **popen_args):
        log = open(os.path.join(self.tmp, f"run{len(self.processes)}.log"), "wb")
        p = subprocess.Popen([PROGRAM, *args], env=self.env, cwd=self.tmp, stdout=log, stderr=subprocess.STDOUT,
                             **popen_args)
        log.close()
        self.processes.append(p)
        return p

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            self.fail(f"xdotool {' '.join(args)} failed: {result.stderr}")
        return result.stdout.strip()

    def visible_windows(self, name):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                                capture_output=True, text=True)
        return result.stdout.split()

    def main_window(self, process):
        windows = wait_for(lambda: process.poll() is None and self.visible_windows("^Zelvano"), timeout=20)
        self.assertTrue(windows, "the main window did not appear")
        time.sleep(0.5)  # let the window manager finish placing and focusing it
        return windows[0]

    def activate(self, window):
        """Activates `window` and waits until the window manager has given it the focus:
        windowactivate --sync gives up after a short while on a busy machine, and a key
        pressed then goes to whichever window had the focus before."""
        def active():
            self.xdotool("windowactivate", "--sync", window, check=False)
            return self.xdotool("getactivewindow", check=False) == window
        self.assertTrue(wait_for(active, timeout=20, interval=0.2), f"window {window} did not get the focus")

    def click_top_pane(self, window):
        geometry = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=") for line in geometry.splitlines())
        width, height = int(values["WIDTH"]), int(values["HEIGHT"])
        self.activate(window)
        self.xdotool("mousemove", "--window", window, str(width // 2), str(height * 3 // 10))
        self.xdotool("click", "1")

    def type_text(self, text):
        self.desktop.keyboard.hold(text)
        self.xdotool("type", "--delay", "40", text)
        time.sleep(0.3)

    def start_tray(self):
        """An XEmbed notification area (trayer) along the bottom edge of the screen."""
        self.peers.append(subprocess.Popen(
            ["trayer", "--edge", "bottom", "--align", "left", "--widthtype", "request", "--height", "24"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def tray_icon(self):
        """The program's icon embedded in the tray (the main window's title is longer)."""
        def icons():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Zelvano"], env=self.env,
                                   capture_output=True, text=True).stdout.split()
            return [w for w in found if self.xdotool("getwindowname", w, check=False) == "Zelvano"]
        icons = wait_for(icons, timeout=20)
        self.assertTrue(icons, "no tray icon appeared")
        return icons[0]

    def mapped(self, window):
        result = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True)
        return "Map State: IsViewable" in result.stdout

    def finish(self, process, timeout=15):
        try:
            code = process.wait(timeout * PATIENCE)
        except subprocess.TimeoutExpired:
            process.kill()
            self.fail("the program did not end")
        return code

    def close_window(self, process, window):
        # Alt+F4 reaches the window manager, which asks the focused window to close. The
        # focus can lag behind an activation, so press it again until the program ends.
        def closed():
            self.xdotool("windowactivate", "--sync", window, check=False)
            self.xdotool("key", "alt+F4", check=False)
            return wait_for(lambda: process.poll() is not None, timeout=2)
        if not wait_for(closed, timeout=20, interval=0):
            self.fail("the window did not close")
        return self.finish(process)

    def start_accessibility_bus(self):
        """A private D-Bus session bus; the accessibility bus is started on it on demand, with
        its socket in the test's own runtime folder."""
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)

        def stop():
            # What the bus started (the accessibility bus launcher, its bus and registry)
            # ends first, newest first, so that each is reaped by its own parent; then the bus.
            for pid in sorted(process_group_members(bus.pid), reverse=True):
                if pid == bus.pid:
                    continue
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    continue
                wait_for(lambda: not os.path.exists(f"/proc/{pid}"), timeout=1, interval=0.05)
            bus.terminate()
            bus.wait()
            bus.stdout.close()
        self.addCleanup(stop)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env.pop("AT_SPI_BUS_ADDRESS", None)

    def atspi(self, *args):
        result = subprocess.run([self.atspi_python, ATSPI_DRIVE, "Zelvano", *args], env=self.env,
                                capture_output=True, text=True, timeout=30 * PATIENCE)
        return result.returncode, result.stdout.split("\n")[:-1]

    def atspi_until(self, *args):
        """Runs an AT-SPI command until the program has registered what it names."""
        def attempt():
            code, lines = self.atspi(*args)
            return (lines,) if code == 0 else None
        found = wait_for(attempt, timeout=20, interval=0.5)
        self.assertTrue(found, f"AT-SPI: {' '.join(args)} failed")
        return found[0]

    def keys(self, *keys):
        for key in keys:
            self.xdotool("key", "--delay", "60", key)
        time.sleep(0.3)

    def open_profile_editor(self, main):
        """F2, then the "Profile" page; returns the Options window with the focus in the
        page's profile box."""
        self.activate(main)
        self.keys("F2")
        options = wait_for(lambda: self.visible_windows("^Options$"), timeout=20)
        self.assertTrue(options, "F2 did not show the Options dialog")
        self.activate(options[0])
        # The page list has the focus: its last page is "Profile". Tab goes on into the page
        # (OK, Cancel and Apply come after the page's controls).
        self.keys("End", "Tab")
        return options[0]

    # -- tests -----------------------------------------------------------------------------
    def test_texts_and_placement_survive_a_restart(self):
        first = self.start()
        window = self.main_window(first)
        self.click_top_pane(window)
        self.type_text("Privet mir")
        self.assertEqual(self.close_window(first, window), 0)
        self.assertEqual(self.store.pane_text("TopText.txt"), "Privet mir")
        self.assertEqual(self.store.pane_text("BottomText.txt"), "Привет мир")
        placement = self.store.placement()
        self.assertIsNotNone(placement)
        self.assertEqual(placement["length"], 44)
        self.assertEqual(placement["showCmd"], 1)
        left, top, right, bottom = placement["rect"]
        self.assertGreater(right - left, 100)
        self.assertGreater(bottom - top, 100)
        # The first run centres the window on the 1280 x 1024 screen.
        self.assertLess(abs((left + right) / 2 - 640), 40, placement)

        # Restored at the next start: typing goes on after the stored text and converts it all.
        second = self.start()
        window = self.main_window(second)
        self.click_top_pane(window)
        self.xdotool("key", "ctrl+End")
        self.type_text("!")
        # Undo and redo with the keys the Edit menu shows (Qt's own Linux redo key is
        # Ctrl+Shift+Z): the "!" is kept only when Ctrl+Y redoes.
        self.xdotool("key", "ctrl+z")
        self.xdotool("key", "ctrl+y")
        time.sleep(0.3)
        self.assertEqual(self.close_window(second, window), 0)
        self.assertEqual(self.store.pane_text("TopText.txt"), "Privet mir!")
        self.assertEqual(self.store.pane_text("BottomText.txt"), "Привет мир!")
        self.assertEqual(self.store.placement()["rect"], placement["rect"], "the saved placement was not restored")

    def test_stored_window_options_apply_at_start(self):
        first = self.start()
        window = self.main_window(first)
        self.assertEqual(self.close_window(first, window), 0)
        # No task-bar button, On Top, and a placement saved maximised.
        self.store.patch_options(showTaskBarButton=(92, 0), placementMode=(96, 1), showCmd=(12, 3))
        second = self.start()
        window = self.main_window(second)
        def states():
            return subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], env=self.env,
                                  capture_output=True, text=True).stdout
        for state in ("_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MAXIMIZED_VERT"):
            self.assertTrue(wait_for(lambda: state in states(), timeout=5), f"{state} missing: {states()}")
        self.assertEqual(self.close_window(second, window), 0)
        self.assertEqual(self.store.placement()["showCmd"], 3, "the maximised state was not saved again")

    def test_min_starts_minimised_and_other_switches_are_refused(self):
        p = self.start("-min")
        def iconic():
            for window in subprocess.run(["xdotool", "search", "--name", "^Zelvano"], env=self.env,
                                         capture_output=True, text=True).stdout.split():
                state = subprocess.run(["xprop", "-id", window, "WM_STATE"], env=self.env,
                                       capture_output=True, text=True).stdout
                if "Iconic" in state:
                    return True
            return False
        self.assertTrue(wait_for(iconic, timeout=20), "-min did not start minimised")
        p.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(p), 0)
        self.assertEqual(self.store.placement()["showCmd"], 2, "the minimised state was not saved")
        # Written in capitals the switch is not one: a usage error, not a silent start.
        refused = self.start("-HIDE")
        self.assertEqual(self.finish(refused), 2)
        # Without a switch the saved show state (minimised) applies.
        q = self.start()
        self.assertTrue(wait_for(iconic, timeout=20), "the saved minimised state was not used")
        q.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(q), 0)

    def test_settings_of_another_version_are_reset_only_when_the_user_agrees(self):
        first = self.start()
        window = self.main_window(first)
        self.click_top_pane(window)
        self.type_text("old")
        self.assertEqual(self.close_window(first, window), 0)
        self.store.set_string("Version", "5.00")

        def answer(process, key):
            box = wait_for(lambda: self.visible_windows("^Zelvano$"), timeout=20)
            self.assertTrue(box, "no question was asked")
            def gone():
                self.xdotool("windowactivate", "--sync", box[0], check=False)
                self.xdotool("key", key, check=False)
                return wait_for(lambda: not self.visible_windows("^Zelvano$"), timeout=2)
            self.assertTrue(wait_for(gone, timeout=15, interval=0), "the question stayed open")

        declined = self.start()
        answer(declined, "Escape")  # No
        self.assertEqual(self.finish(declined), 0)
        self.assertEqual(self.store.value(APP_KEY, "Version")[1], b"5.00\0", "a declined reset changed the store")
        self.assertEqual(self.store.pane_text("TopText.txt"), "old")

        accepted = self.start()
        answer(accepted, "Return")  # Yes
        window = self.main_window(accepted)
        self.assertEqual(self.close_window(accepted, window), 0)
        self.assertEqual(self.store.value(APP_KEY, "Version")[1], b"6.00\0")
        self.assertEqual(self.store.pane_text("TopText.txt"), "", "the reset kept the old texts")

    def test_a_second_copy_is_refused_while_the_first_runs(self):
        first = self.start()
        window = self.main_window(first)
        second = self.start()
        message = wait_for(lambda: self.visible_windows("^Error$"), timeout=20)
        self.assertTrue(message, "the second copy showed no message")
        # The window manager may not focus the box at once: press Enter until it is gone.
        def dismissed():
            self.xdotool("windowactivate", "--sync", message[0], check=False)
            self.xdotool("key", "Return", check=False)
            return second.poll() is not None
        self.assertTrue(wait_for(dismissed, timeout=15, interval=0.5), "the message box did not close")
        self.assertEqual(self.finish(second), 0)
        self.assertIsNone(first.poll(), "the first copy ended")
        # A search can miss windows while another window is being destroyed: look again.
        self.assertTrue(wait_for(lambda: window in self.visible_windows("^Zelvano"), timeout=5))
        self.assertEqual(self.close_window(first, window), 0)

    # A save that failed at exit (a full disk) used to be said on standard error only, where
    # a desktop user never looks, and the texts typed in the run were gone.
    def test_a_save_that_fails_at_exit_is_put_to_the_user_and_can_be_tried_again(self):
        first = self.start()
        window = self.main_window(first)
        self.click_top_pane(window)
        self.type_text("Da")
        self.assertEqual(self.close_window(first, window), 0)

        def small_files():
            # Writes past 4 KiB fail as on a full disk (EFBIG, the signal ignored), until
            # the test lifts the soft limit.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, resource.RLIM_INFINITY))
        second = self.start(preexec_fn=small_files, restore_signals=False)
        window = self.main_window(second)
        self.click_top_pane(window)
        self.xdotool("key", "ctrl+End")
        self.type_text(" net")
        self.activate(window)
        self.xdotool("key", "alt+F4")
        box = wait_for(lambda: self.visible_windows("^Error$"), timeout=20)
        self.assertTrue(box, "the failed save was not shown")
        self.assertIsNone(second.poll())
        self.assertEqual(self.store.pane_text("TopText.txt"), "Da", "the stored texts were touched")

        resource.prlimit(second.pid, resource.RLIMIT_FSIZE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        def retried():
            self.xdotool("windowactivate", "--sync", box[0], check=False)
            self.xdotool("key", "Return", check=False)  # Retry
            return wait_for(lambda: second.poll() is not None, timeout=2)
        self.assertTrue(wait_for(retried, timeout=15, interval=0), "Retry did not end the program")
        self.assertEqual(second.returncode, 0)
        self.assertEqual(self.store.pane_text("TopText.txt"), "Da net")
        self.assertEqual(self.store.pane_text("BottomText.txt"), "Да нет")

    # A store that cannot be opened (here a folder in its place) used to be said on standard
    # error only: the user typed on, and everything of the run was lost at exit.
    def test_a_store_that_cannot_be_opened_is_said_before_the_window_shows(self):
        os.mkdir(self.env["ZELVANO_REGISTRY"])
        p = self.start()
        box = wait_for(lambda: self.visible_windows("^Error$"), timeout=20)
        self.assertTrue(box, "the unusable store was not shown")
        self.assertFalse(self.visible_windows("^Zelvano"), "the main window came before the message")
        def dismissed():
            self.xdotool("windowactivate", "--sync", box[0], check=False)
            self.xdotool("key", "Return", check=False)
            return not self.visible_windows("^Error$")
        self.assertTrue(wait_for(dismissed, timeout=15, interval=0.5), "the message box did not close")
        window = self.main_window(p)
        self.assertEqual(self.close_window(p, window), 0)
        self.assertTrue(os.path.isdir(self.env["ZELVANO_REGISTRY"]), "the folder in the store's place was touched")

    def test_sigterm_sigint_and_sighup_save_the_texts(self):
        for number, (sig, text, converted) in enumerate(
                [(signal.SIGTERM, "Da", "Да"), (signal.SIGINT, "Net", "Нет"), (signal.SIGHUP, "Mir", "Мир")]):
            with self.subTest(signal=sig.name):
                p = self.start()
                window = self.main_window(p)
                self.click_top_pane(window)
                self.xdotool("key", "ctrl+a")
                self.type_text(text)
                p.send_signal(sig)
                self.assertEqual(self.finish(p), 0)
                self.assertEqual(self.store.pane_text("TopText.txt"), text)
                self.assertEqual(self.store.pane_text("BottomText.txt"), converted)

    def test_options_language_and_start_up_are_kept(self):
        self.atspi_python = python_with_atspi()
        if self.atspi_python is None or shutil.which("dbus-daemon") is None:
            self.skipTest("the AT-SPI bindings (python3-gi, gir1.2-atspi-2.0) or dbus-daemon are missing")
        self.start_accessibility_bus()
        first = self.start()
        window = self.main_window(first)

        def options_shown(title):
            # F2 toggles the dialog: press it again only when it has not come up in a while.
            def shown():
                if self.visible_windows(f"^{title}$"):
                    return True
                # Look the main window up again: a window whose flags change gets a new X window.
                mains = self.visible_windows("^(Zelvano|Зелвано)")
                self.xdotool("windowactivate", "--sync", mains[0] if mains else window, check=False)
                self.xdotool("key", "F2", check=False)
                return wait_for(lambda: self.visible_windows(f"^{title}$"), timeout=5)
            self.assertTrue(wait_for(shown, timeout=30, interval=0), "F2 did not show the Options window")

        options_shown("Options")
        # Every control of the dialog has a name a screen reader can say.
        self.assertEqual(self.atspi_until("unnamed", "Options"), [])
        self.atspi_until("click", "Options", "radio button", "Russian", "Hidden")
        self.atspi_until("click", "Options", "push button", "OK")
        self.assertTrue(wait_for(lambda: not self.visible_windows("^(Options|Настройки)$"), timeout=10),
                        "OK did not hide the dialog")
        menus = self.atspi_until("menus")
        self.assertEqual(menus[:2], ["Главная", "Правка"])
        # Applied, not saved: the store is written when the program ends.
        lang = self.store.value(APP_KEY, "LangID")
        self.assertNotEqual(lang and lang[1], b"\x19\x04", "the language was saved before the end")
        self.assertEqual(self.close_window(first, window), 0)

        self.assertEqual(self.store.value(APP_KEY, "LangID")[1], b"\x19\x04")
        options = self.store.value(APP_KEY, "Options")[1]
        self.assertEqual(struct.unpack_from("<I", options, 300)[0], 2, "Load on Start Up is not Hidden")
        entry = os.path.join(self.env["XDG_CONFIG_HOME"], "autostart", "zelvano.desktop")
        self.assertTrue(os.path.exists(entry), "no autostart entry")
        with open(entry) as f:
            text = f.read()
        exec_line = [line for line in text.splitlines() if line.startswith("Exec=")]
        self.assertEqual(len(exec_line), 1, text)
        self.assertTrue(exec_line[0].endswith(" -hide"), exec_line[0])
        self.assertIn(os.path.realpath(PROGRAM), exec_line[0])
        validate = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual(validate.returncode, 0, validate.stdout + validate.stderr)

        # The next start keeps both choices.
        second = self.start()
        windows = wait_for(lambda: self.visible_windows("^Зелвано"), timeout=20)
        self.assertTrue(windows, "the main window did not come up in Russian")
        window = windows[0]
        time.sleep(0.5)
        options_shown("Настройки")
        self.assertEqual(self.atspi_until("checked", "Настройки", "radio button", "Скрыто"), ["1"])
        self.assertEqual(self.atspi_until("checked", "Настройки", "radio button", "Русский"), ["1"])
        second.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(second), 0)

    @unittest.skipUnless(shutil.which("trayer"), "trayer is not installed")
    def test_a_start_in_the_tray_shows_the_window_at_the_first_click(self):
        first = self.start()
        self.assertEqual(self.close_window(first, self.main_window(first)), 0)
        self.store.patch_options(showTrayIcon=(88, 1))
        self.start_tray()

        def shown_by_one_click(process):
            icon = self.tray_icon()
            window = wait_for(lambda: self.xdotool("search", "--name", "^Zelvano - ", check=False).split(), timeout=20)
            self.assertTrue(window, "the main window was not created")
            window = window[0]
            self.assertFalse(self.mapped(window), "the window was shown at start")
            self.xdotool("mousemove", "--window", icon, "5", "5")
            self.xdotool("click", "1")
            self.assertTrue(wait_for(lambda: self.mapped(window), timeout=5), "one click did not show the window")
            return window

        # -min, and then the minimised placement saved by minimising into the tray.
        p = self.start("-min")
        window = shown_by_one_click(p)
        self.xdotool("windowminimize", window)
        self.assertTrue(wait_for(lambda: not self.mapped(window), timeout=5), "minimising did not hide the window")
        p.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(p), 0)
        self.assertEqual(self.store.placement()["showCmd"], 2)
        q = self.start()
        window = shown_by_one_click(q)
        self.assertEqual(self.close_window(q, window), 0)

    def test_a_pair_added_in_the_profile_editor_converts_and_is_kept(self):
        first = self.start()
        main = self.main_window(first)
        options = self.open_profile_editor(main)
        # Slot "User1" (empty), then in the Translation tab: the list, the top box, the
        # bottom box, the top-to-bottom box, the bottom-to-top box, Add. Enter is OK.
        self.keys("U", "Tab", "Tab", "Tab")
        self.type_text("q")
        self.keys("Tab")
        self.type_text("щ")
        self.keys("Tab", "space", "Tab", "Tab", "space", "Return")
        self.assertTrue(wait_for(lambda: options not in self.visible_windows("^Options$"), timeout=10),
                        "OK did not close the Options dialog")
        # Ctrl+9 chooses User1; "q" in the top pane is "щ" in the bottom one.
        self.click_top_pane(main)
        self.keys("ctrl+9")
        self.type_text("q")
        self.assertEqual(self.close_window(first, main), 0)
        # The pair first: a pane text is only as right as the pair that converted it.
        pair = self.store.value(APP_KEY + ["User1", "Translation"], "0")
        self.assertIsNotNone(pair, "the pair was not saved")
        self.assertEqual(pair[1].decode("utf-16-le"), "q -> щ")
        self.assertEqual(self.store.pane_text("TopText.txt"), "q")
        self.assertEqual(self.store.pane_text("BottomText.txt"), "щ")

        # Kept at the next start; exported from the editor it is the file zelvano-cli writes.
        second = self.start()
        main = self.main_window(second)
        self.click_top_pane(main)
        self.keys("ctrl+a")
        self.type_text("qq")
        exported = os.path.join(self.tmp, "user1.ini")
        options = self.open_profile_editor(main)
        # User1, the tab bar, two tabs to the right (Export/Import), the path box.
        self.keys("U", "Tab", "Right", "Right", "Tab")
        self.type_text(exported)
        self.keys("Tab", "Tab", "Tab", "space")
        self.assertTrue(wait_for(lambda: os.path.exists(exported), timeout=10), "Export wrote no file")
        done = wait_for(lambda: self.visible_windows("^Zelvano$"), timeout=10)
        self.assertTrue(done, "Export said nothing")
        self.activate(done[0])
        self.keys("Return")
        self.activate(options)
        self.keys("Escape")
        self.assertEqual(self.close_window(second, main), 0)
        self.assertEqual(self.store.pane_text("BottomText.txt"), "щщ")

        cli = os.path.join(os.path.dirname(PROGRAM), "zelvano-cli")
        by_cli = os.path.join(self.tmp, "user1-cli.ini")
        result = subprocess.run([cli, "profiles", "export", "User1", by_cli], env=self.env, capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(exported, "rb") as a, open(by_cli, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_translate_files_preview_translate_and_undo(self):
        tree = os.path.join(self.tmp, "music")
        os.makedirs(os.path.join(tree, "Rok"))
        files = {"Rok/Pesnya.txt": "Privet mir", "Dom.txt": "dom"}
        for name, text in files.items():
            with open(os.path.join(tree, name), "w", encoding="utf-8") as f:
                f.write(text)

        def snapshot():
            found = {}
            for folder, _, names in os.walk(tree):
                for name in names:
                    path = os.path.join(folder, name)
                    with open(path, encoding="utf-8") as f:
                        found[os.path.relpath(path, tree)] = f.read()
            return found
        original = snapshot()

        p = self.start()
        window = self.main_window(p)
        self.xdotool("windowactivate", "--sync", window, check=False)
        self.xdotool("key", "F4")
        dialog = wait_for(lambda: self.visible_windows("^Translate Files$"), timeout=20)
        self.assertTrue(dialog, "F4 did not show Translate Files")
        self.xdotool("windowactivate", "--sync", dialog[0], check=False)
        time.sleep(0.5)
        # The path box has the focus; the options follow it in the tab order:
        # "...", Selected Folder, All Files, All Folders, All SubFolders, Name, Entry.
        self.type_text(tree)
        self.xdotool("key", "Tab", "Tab", "Tab", "space")  # All Files
        self.xdotool("key", "Tab", "space", "Tab", "space")  # All Folders, All SubFolders
        self.xdotool("key", "Tab", "space", "Tab", "space")  # Name, Entry
        # Preview by its mnemonic, Alt+V.
        self.xdotool("key", "alt+v")
        time.sleep(2)
        self.assertEqual(snapshot(), original, "the preview changed the tree")

        zelvano_windows = len(self.visible_windows("^Zelvano$"))

        def answer():
            box = wait_for(lambda: len(self.visible_windows("^Zelvano$")) > zelvano_windows, timeout=20)
            self.assertTrue(box, "no message came")
            def gone():
                self.xdotool("key", "Return", check=False)
                return wait_for(lambda: len(self.visible_windows("^Zelvano$")) == zelvano_windows, timeout=2)
            self.assertTrue(wait_for(gone, timeout=15, interval=0), "the message stayed open")

        self.xdotool("key", "Return")  # Translate, the default button
        answer()  # "Done"
        translated = snapshot()
        self.assertEqual(translated, {"Рок/Песня.txt": "Привет мир", "Дом.txt": "дом"})

        # "Undo last translation" is the button at the dialog's bottom right.
        self.xdotool("windowactivate", "--sync", dialog[0], check=False)
        geometry = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", dialog[0]).splitlines())
        self.xdotool("mousemove", "--window", dialog[0], str(int(geometry["WIDTH"]) - 60),
                     str(int(geometry["HEIGHT"]) - 27))
        self.xdotool("click", "1")
        answer()  # "Undone"
        self.assertEqual(snapshot(), original, "undo did not restore the tree")
        p.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(p), 0)
        # The path went into the history, saved at once.
        self.assertEqual(self.store.value(APP_KEY + ["Path"], "Entry0"), (1, (tree + "\0").encode()))

    def test_hide_starts_without_a_visible_window(self):
        p = self.start("-hide")
        # The program is running once it holds its lock; give it time to show anything.
        time.sleep(2.5)
        self.assertIsNone(p.poll(), "the program ended")
        self.assertEqual(self.visible_windows("^Zelvano"), [])
        p.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(p), 0)
        self.assertIsNotNone(self.store.value(APP_KEY, "Options"), "nothing was saved")


def main():
    global PROGRAM
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    result = unittest.main(exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
