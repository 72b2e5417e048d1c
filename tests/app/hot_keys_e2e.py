#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end test of the system-wide hot keys and the conversion of other programs' text.

Runs under dbus-run-session (the accessibility bus is started on demand from it), with its
own Xvfb and openbox for the whole run, a fresh Zelvano for every test, and real target
programs: zenity's GTK entry and the Qt line edit and text edit of text_target.

Usage: dbus-run-session -- hot_keys_e2e.py PATH_TO_ZELVANO PATH_TO_TEXT_TARGET
"""

import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_e2e import Desktop, python_with_atspi, wait_for  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_PORTAL = os.path.join(HERE, "..", "support", "fake_portal.py")
ATSPI_DRIVE = os.path.join(HERE, "atspi_drive.py")

PROGRAM = None
TEXT_TARGET = None


class HotKeysTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="zelvano-hotkeys-")
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, DISPLAY=self.desktop.display,
                        ZELVANO_REGISTRY=os.path.join(self.tmp, "registry.db"), XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        XDG_DATA_HOME=os.path.join(self.tmp, "data"), LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        # Qt programs join the accessibility bus only when asked to.
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "NO_AT_BRIDGE"):
            self.env.pop(name, None)
        self.socket = os.path.join(runtime, "zelvano", "Zelvano 6.0.socket")
        self.processes = []
        self.zelvano = None

    def tearDown(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if self.zelvano is not None and self.zelvano.returncode not in (0, None):
            with open(os.path.join(self.tmp, "zelvano.log"), errors="replace") as log:
                sys.stderr.write(f"--- zelvano ended with {self.zelvano.returncode}:\n{log.read()}\n")
        shutil.rmtree(self.tmp, ignore_errors=True)

    # -- helpers ---------------------------------------------------------------------------
    def spawn(self, args, **kwargs):
        p = subprocess.Popen(args, env=self.env, cwd=self.tmp, **kwargs)
        self.processes.append(p)
        return p

    def start_zelvano(self, *args):
        if os.environ.get("E2E_DEBUG"):
            self.zelvano = self.spawn([PROGRAM, *args])
        else:
            with open(os.path.join(self.tmp, "zelvano.log"), "wb") as log:
                self.zelvano = self.spawn([PROGRAM, *args], stdout=log, stderr=subprocess.STDOUT)
        # It listens once its window exists and its keys are registered.
        self.assertTrue(wait_for(lambda: os.path.exists(self.socket) or self.zelvano.poll() is not None),
                        "zelvano did not start")
        self.assertIsNone(self.zelvano.poll(), "zelvano ended")
        return self.zelvano

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout.strip()

    def keys(self, *keys):
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.05)

    def activate(self, title):
        windows = wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", title).split(), timeout=20)
        self.assertTrue(windows, f"no window {title}")
        window = windows[0]
        # The window manager may lag behind: activate until the window has the focus.
        self.assertTrue(wait_for(lambda: self.xdotool("windowactivate", "--sync", window) == ""
                                 and self.xdotool("getactivewindow") == window, timeout=10),
                        f"{title} did not get the focus")
        time.sleep(0.3)  # the toolkit announces the focus on the accessibility bus
        return window

    def zenity(self, text):
        p = self.spawn(["zenity", "--entry", "--title=Target", f"--entry-text={text}"], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True)
        self.activate("^Target$")
        return p

    def zenity_result(self, p):
        self.keys("Return")
        out, _ = p.communicate(timeout=10)
        return out.rstrip("\n")

    def firefox(self, title, body):
        """A Firefox of a fresh profile showing a page of `title` and `body`, in front."""
        page = os.path.join(self.tmp, "page.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(f"<title>{title}</title>{body}")
        profile = os.path.join(self.tmp, "firefox")
        os.mkdir(profile)
        self.spawn(["firefox-esr", "--no-remote", "--profile", profile, f"file://{page}"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.activate(f"^{title}")

    def copied_field(self):
        """The focused field's whole text, as Ctrl+A and Ctrl+C put it on the clipboard (which
        is left holding it)."""
        placeholder = "(nothing copied yet)"
        subprocess.run(["xclip", "-selection", "clipboard"], input=placeholder, text=True, env=self.env, check=True)
        self.keys("ctrl+a", "ctrl+c")

        def copied():
            text = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout
            return text if text != placeholder else None
        return wait_for(copied, timeout=5)

    def text_target(self, off_the_bus=False):
        path = os.path.join(self.tmp, "texts.json")
        env = self.env
        if off_the_bus:
            # With no session bus Qt cannot find the accessibility bus either.
            env = dict(self.env, DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.tmp, "nowhere"))
            for name in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "AT_SPI_BUS_ADDRESS"):
                env.pop(name, None)
        p = subprocess.Popen([TEXT_TARGET, path], env=env, cwd=self.tmp, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.processes.append(p)
        self.activate("^Text target$")

        def texts():
            with open(path, encoding="utf-8") as f:
                return json.load(f)
        return texts

    def action(self, name):
        return subprocess.run([PROGRAM, "--action", name], env=self.env, capture_output=True, text=True,
                              timeout=20)

    def start_portal(self, *options):
        """The stand-in desktop portal on this run's session bus, until the test ends."""
        self.gi_python = python_with_atspi()
        if self.gi_python is None:
            self.skipTest("the GObject bindings (python3-gi) are missing")
        portal = self.spawn([self.gi_python, FAKE_PORTAL, *options], stdout=subprocess.PIPE, text=True)
        ready = portal.stdout.readline().strip()
        portal.stdout.close()
        self.assertEqual(ready, "ready")

    def portal(self, method, *args):
        """Calls the stand-in portal's test interface; its answer as a string."""
        result = subprocess.run([self.gi_python, "-c", PORTAL_CONTROL, method, *args], env=self.env,
                                capture_output=True, text=True, timeout=20)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.rstrip("\n")

    def atspi_text(self, application, window, role, *name):
        """The text of the first object of `role` in a window, read over the accessibility bus."""
        python = python_with_atspi()
        if python is None:
            self.skipTest("the AT-SPI bindings (python3-gi, gir1.2-atspi-2.0) are missing")
        result = subprocess.run([python, ATSPI_DRIVE, application, "text", window, role, *name], env=self.env,
                                capture_output=True, text=True, timeout=30)
        return result.stdout.rstrip("\n")

    def expect(self, read, expected, message=""):
        found = wait_for(lambda: read() == expected, timeout=5)
        self.assertTrue(found, f"{message}: expected {expected!r}, found {read()!r}")

    # -- tests -----------------------------------------------------------------------------
    def test_gtk_entry_whole_text_auto_and_num_lock(self):
        # The entry has the focus before Zelvano starts, and no focus change follows (an
        # action by `zelvano --action` takes no key grab that would move the focus and
        # back): Zelvano finds the focused field by asking the accessibility bus.
        p = self.zenity("Privet, mir")
        self.keys("End")  # GTK selects the whole entry on focus: convert with no selection
        self.start_zelvano("-hide")
        self.assertEqual(self.action("top-to-bottom").returncode, 0)
        self.expect(lambda: self.atspi_text("zenity", "Target", "text"), "Привет, мир", "not converted")
        self.assertEqual(self.zenity_result(p), "Привет, мир")

        # Auto on Cyrillic goes bottom to top; with Num Lock on the keys still work.
        p = self.zenity("Привет, мир")
        self.keys("End", "Num_Lock")
        try:
            self.keys("ctrl+shift+z")
            self.assertEqual(self.zenity_result(p), "Privet, mir")
        finally:
            self.keys("Num_Lock")

    def test_qt_line_edit_and_text_edit_selection_undo_and_action(self):
        texts = self.text_target()
        self.xdotool("type", "--delay", "20", "Da privet da")
        self.expect(lambda: texts()["line"], "Da privet da", "typing")
        # Only the selected middle word changes. (Qt's line edit takes accessible edits as
        # a new text, which clears its undo history; the text edit below keeps it.) The
        # field had the focus before Zelvano started, and the action moves no focus.
        self.keys("Home", "Right", "Right", "Right", *["shift+Right"] * 6)
        self.start_zelvano("-hide")
        self.assertEqual(self.action("top-to-bottom").returncode, 0)
        self.expect(lambda: texts()["line"], "Da привет da", "the selection was not converted alone")

        # The text edit: a selection in the middle, and the program's own undo restores it.
        self.keys("Tab")
        self.xdotool("type", "--delay", "20", "Net mir")
        self.keys("Return")
        self.xdotool("type", "--delay", "20", "da")
        self.expect(lambda: texts()["text"], "Net mir\nda", "typing")
        self.keys("ctrl+Home", "Right", "Right", "Right", "Right", *["shift+Right"] * 3)
        self.keys("ctrl+shift+x")
        self.expect(lambda: texts()["text"], "Net мир\nda", "the selection was not converted alone")
        for _ in range(2):  # the insertion and the deletion may be two undo steps
            if texts()["text"] != "Net mir\nda":
                self.keys("ctrl+z")
                time.sleep(0.3)
        self.assertEqual(texts()["text"], "Net mir\nda", "undo did not restore the text")

        # Whole text, top to bottom by key and back by `zelvano --action` from another process.
        self.keys("ctrl+End")
        self.keys("ctrl+shift+x")
        self.expect(lambda: texts()["text"], "Нет мир\nда", "the whole text was not converted")
        result = self.action("bottom-to-top")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.expect(lambda: texts()["text"], "Net mir\nda", "zelvano --action did not convert")
        self.assertEqual(texts()["line"], "Da привет da", "another field changed")

    @unittest.skipUnless(shutil.which("chromium"), "chromium is not installed")
    def test_a_browser_text_area(self):
        self.start_zelvano("-hide")
        # Chromium joins the accessibility bus when asked to, as under a desktop whose
        # accessibility is switched on. (No sandbox: the tests may run as root.)
        self.env["ACCESSIBILITY_ENABLED"] = "1"
        page = ("data:text/html,<title>Browser target</title>"
                "<textarea aria-label='Target text' autofocus></textarea>")
        self.spawn(["chromium", "--no-sandbox", "--force-renderer-accessibility", "--no-first-run",
                    "--no-default-browser-check", "--disable-gpu", "--password-store=basic",
                    f"--user-data-dir={os.path.join(self.tmp, 'chromium')}", f"--app={page}"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.activate("^Browser target$")

        def text_area():
            return self.atspi_text("Chromium", "Browser target", "entry", "Target text")
        self.xdotool("type", "--delay", "20", "Privet, mir")
        self.expect(text_area, "Privet, mir", "typing")
        self.keys("ctrl+shift+x")
        self.expect(text_area, "Привет, мир", "the text area was not converted")
        # A selection in the middle changes alone.
        self.keys("Home", *["shift+Right"] * 6)
        self.keys("ctrl+shift+c")
        self.expect(text_area, "Privet, мир", "the selection was not converted alone")
        # Chromium's text areas have no editable-text interface on the bus: the passage is
        # selected and the conversion pasted over it, which the page's own undo takes back.
        self.keys("ctrl+z")
        self.expect(text_area, "Привет, мир", "undo did not restore the text")

    @unittest.skipUnless(shutil.which("chromium"), "chromium is not installed")
    def test_a_browser_started_as_usual_converts_the_selected_passage(self):
        # Started without accessibility flags, Chromium shows the bus its windows but none
        # of a page: the selected passage is converted through the clipboard. (No sandbox:
        # the tests may run as root.)
        self.start_zelvano("-hide")
        subprocess.run(["xclip", "-selection", "clipboard"], input="the user's clipboard", text=True, env=self.env,
                       check=True)
        page = "data:text/html,<title>Plain browser</title><textarea autofocus>Privet, mir</textarea>"
        self.spawn(["chromium", "--no-sandbox", "--no-first-run", "--no-default-browser-check", "--disable-gpu",
                    "--password-store=basic", f"--user-data-dir={os.path.join(self.tmp, 'chromium')}",
                    f"--app={page}"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.activate("^Plain browser$")

        def selection(name):
            return subprocess.run(["xclip", "-o", "-selection", name], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout
        self.assertTrue(wait_for(lambda: self.keys("ctrl+a") or selection("primary") == "Privet, mir", timeout=20),
                        "the text area did not take the focus")
        self.keys("ctrl+shift+x")
        time.sleep(1.5)  # the focus is waited for, then the paste, then the clipboard returns
        self.expect(lambda: selection("clipboard"), "the user's clipboard", "the clipboard was not restored")

        text_area = self.copied_field
        self.expect(text_area, "Привет, мир", "the selected passage was not converted")

    @unittest.skipUnless(shutil.which("firefox-esr"), "firefox-esr is not installed")
    def test_a_firefox_text_area_that_takes_no_insertion_over_the_bus(self):
        # Firefox's text areas offer the editable-text interface on the bus but take no
        # insertion through it: the field is selected and its conversion pasted over it.
        # Firefox joins the bus as under a desktop whose accessibility is switched on.
        self.start_zelvano("-hide")
        self.env["GNOME_ACCESSIBILITY"] = "1"
        self.firefox("Firefox target", "<textarea aria-label='Target text' autofocus>Privet, mir</textarea>")

        def text_area():
            return self.atspi_text("Firefox", "Firefox target \u2014 Mozilla Firefox", "entry", "Target text")
        self.assertTrue(wait_for(lambda: text_area() == "Privet, mir", timeout=30),
                        "the text area did not show on the accessibility bus")
        subprocess.run(["xclip", "-selection", "clipboard"], input="the user's clipboard", text=True, env=self.env,
                       check=True)
        self.keys("ctrl+shift+x")
        self.expect(text_area, "Привет, мир", "the text area was not converted")
        time.sleep(1.5)  # the clipboard returns a moment after the paste

        def clipboard():
            return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout
        self.expect(clipboard, "the user's clipboard", "the clipboard was not restored")

    @unittest.skipUnless(shutil.which("firefox-esr"), "firefox-esr is not installed")
    def test_a_firefox_started_as_usual_converts_the_selected_passage_only(self):
        # With the desktop's accessibility off Firefox stays off the bus: a selected passage
        # is converted through the clipboard, and one left behind by typing is not pasted.
        self.start_zelvano("-hide")
        self.firefox("Plain Firefox", "<textarea autofocus>Privet, mir</textarea>")
        self.assertTrue(wait_for(lambda: self.keys("ctrl+a") or self.primary() == "Privet, mir", timeout=30),
                        "the text area did not take the focus")

        def clipboard():
            return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout

        text_area = self.copied_field
        self.keys("End")
        self.xdotool("type", "--delay", "20", " da")
        subprocess.run(["xclip", "-selection", "clipboard"], input="the user's clipboard", text=True, env=self.env,
                       check=True)
        self.keys("ctrl+shift+x")
        time.sleep(1.5)  # a paste would have been made and the user's clipboard put back by now
        self.expect(clipboard, "the user's clipboard", "the clipboard was not restored")
        self.assertEqual(text_area(), "Privet, mir da", "a passage left behind was pasted")
        self.keys("ctrl+a", "ctrl+shift+x")
        self.expect(text_area, "Привет, мир да", "the selected passage was not converted")

    def test_a_key_held_by_another_program_stays_unregistered(self):
        # Another client takes Ctrl+Shift+C (bottom to top) first.
        grabber = self.spawn([sys.executable, "-c", GRABBER, "c"], stdout=subprocess.PIPE, text=True)
        self.assertEqual(grabber.stdout.readline().strip(), "grabbed")
        self.start_zelvano("-hide")
        time.sleep(0.5)
        self.assertEqual(self.xdotool("search", "--onlyvisible", "--name", "^Error$"), "",
                         "a message was shown for the key in use")
        p = self.zenity("Привет")
        self.keys("End", "ctrl+shift+c")
        time.sleep(0.5)
        # The other four still work.
        self.keys("ctrl+shift+z")
        self.assertEqual(self.zenity_result(p), "Privet")

    def test_the_own_top_pane_converts_and_the_bottom_pane_follows(self):
        from desktop_e2e import Store
        zelvano = self.start_zelvano()
        window = self.activate("^Zelvano")
        geometry = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines())
        self.xdotool("mousemove", "--window", window, str(int(geometry["WIDTH"]) // 2),
                     str(int(geometry["HEIGHT"]) * 3 // 10))
        self.xdotool("click", "1")
        self.xdotool("type", "--delay", "20", "Da privet")
        self.keys("shift+Home")
        self.keys("ctrl+shift+c")  # bottom to top on Latin text: unchanged
        self.keys("ctrl+shift+z")  # auto: Latin, so top to bottom
        time.sleep(0.5)
        zelvano.send_signal(signal.SIGTERM)
        self.assertEqual(zelvano.wait(20), 0)
        store = Store(self.env["ZELVANO_REGISTRY"])
        self.assertEqual(store.pane_text("TopText.txt"), "Да привет")
        self.assertEqual(store.pane_text("BottomText.txt"), "Да привет")

    def test_second_start_shows_a_copy_that_cannot_be_reached_otherwise(self):
        first = self.start_zelvano("-hide")
        second = self.spawn([PROGRAM], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertEqual(second.wait(20), 0)
        self.assertTrue(wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", "^Zelvano")),
                        "the hidden copy was not shown")
        # Now that it can be seen, a further start says it already runs.
        third = self.spawn([PROGRAM], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        box = self.activate("^Error$")
        self.keys("Return")
        self.assertEqual(third.wait(20), 0)
        self.assertIsNone(first.poll())
        del box
        # Show/Hide by action hides it again.
        self.assertEqual(self.action("show-hide").returncode, 0)
        self.assertTrue(wait_for(lambda: not self.xdotool("search", "--onlyvisible", "--name", "^Zelvano")),
                        "show-hide did not hide the window")

    def test_clipboard_fallback_for_a_program_without_accessibility(self):
        self.start_zelvano("-hide")
        # The user's own clipboard, which must survive the paste.
        subprocess.run(["xclip", "-selection", "clipboard"], input="the user's clipboard", text=True, env=self.env,
                       check=True)
        self.env["NO_AT_BRIDGE"] = "1"  # this GTK program stays off the accessibility bus
        try:
            p = self.zenity("Privet, mir")  # GTK selects the whole entry on focus: PRIMARY
        finally:
            del self.env["NO_AT_BRIDGE"]
        self.keys("ctrl+shift+x")
        time.sleep(1.5)  # the focus is waited for, then the paste, then the clipboard returns

        def clipboard():
            return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout
        self.expect(clipboard, "the user's clipboard", "the clipboard was not restored")
        self.assertEqual(self.zenity_result(p), "Привет, мир")

    def primary(self):
        return subprocess.run(["xclip", "-o", "-selection", "primary"], env=self.env, capture_output=True, text=True,
                              timeout=10).stdout

    def test_a_selection_the_user_has_left_is_not_pasted(self):
        # X keeps PRIMARY with the program that last took it, after the passage is gone:
        # only a passage just selected in the program in front is converted.
        zelvano = self.start_zelvano("-hide")
        texts = self.text_target(off_the_bus=True)
        self.xdotool("type", "--delay", "20", "Privet, mir")
        self.keys("ctrl+a")
        self.assertTrue(wait_for(lambda: self.primary() == "Privet, mir"), "the line's selection is not PRIMARY")
        with self.subTest("typed over"):
            self.keys("End")
            self.xdotool("type", "--delay", "20", " da")
            self.assertEqual(self.primary(), "Privet, mir", "the passage left behind is not PRIMARY any more")
            self.keys("ctrl+shift+x")
            time.sleep(1.5)
            self.assertEqual(texts()["line"], "Privet, mir da")
        with self.subTest("just selected"):
            self.keys("ctrl+a", "ctrl+shift+x")
            self.expect(lambda: texts()["line"], "Привет, мир да", "the selected line was not converted")
        with self.subTest("held by another program"):
            self.keys("End")
            self.xdotool("type", "--delay", "20", " Ok")
            subprocess.run(["xclip", "-selection", "primary"], input="Privet", text=True, env=self.env, check=True)
            self.assertTrue(wait_for(lambda: self.primary() == "Privet"), "xclip did not take PRIMARY")
            self.keys("ctrl+shift+x")
            time.sleep(1.5)
            self.assertEqual(texts()["line"], "Привет, мир да Ok")
        self.assertIsNone(zelvano.poll(), "zelvano ended")

    def type_in_own_top_pane(self, text):
        window = self.activate("^Zelvano")
        geometry = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines())
        self.xdotool("mousemove", "--window", window, str(int(geometry["WIDTH"]) // 2),
                     str(int(geometry["HEIGHT"]) * 3 // 10))
        self.xdotool("click", "1")
        self.xdotool("type", "--delay", "20", text)

    def test_without_a_reachable_accessibility_bus_the_clipboard_converts_and_nothing_is_lost(self):
        # libatspi ends the program when it finds no accessibility bus; Zelvano looks first
        # and goes the clipboard way. The target is an X11 field off the bus.
        from desktop_e2e import Store
        setups = {
            "no session bus": {"DBUS_SESSION_BUS_ADDRESS": None},
            "an accessibility bus address leading nowhere": {
                "AT_SPI_BUS_ADDRESS": "unix:path=" + os.path.join(self.tmp, "nowhere")},
        }
        for n, (name, changes) in enumerate(setups.items()):
            with self.subTest(name):
                saved = dict(self.env)
                try:
                    self.env["ZELVANO_REGISTRY"] = os.path.join(self.tmp, f"registry{n}.db")
                    for variable, value in changes.items():
                        if value is None:
                            self.env.pop(variable, None)
                        else:
                            self.env[variable] = value
                    zelvano = self.start_zelvano()
                    self.type_in_own_top_pane("Da privet")
                    self.env["NO_AT_BRIDGE"] = "1"
                    p = self.zenity("Privet, mir")  # GTK selects the whole entry on focus: PRIMARY
                    del self.env["NO_AT_BRIDGE"]
                    self.assertEqual(self.action("top-to-bottom").returncode, 0)
                    time.sleep(1.5)  # the bus is looked for, then the paste
                    self.keys("ctrl+shift+x")  # a second key looks for the bus again
                    time.sleep(1.5)
                    self.assertEqual(self.zenity_result(p), "Привет, мир")
                    self.assertIsNone(zelvano.poll(), "zelvano ended")
                    zelvano.send_signal(signal.SIGTERM)
                    self.assertEqual(zelvano.wait(20), 0)
                    with open(os.path.join(self.tmp, "zelvano.log"), errors="replace") as log:
                        self.assertIn("through the clipboard", log.read(), "the reason was not told")
                    store = Store(self.env["ZELVANO_REGISTRY"])
                    self.assertEqual(store.pane_text("TopText.txt"), "Da privet")
                finally:
                    self.env = saved

    def test_the_accessibility_bus_going_away_does_no_harm(self):
        from desktop_e2e import Store
        zelvano = self.start_zelvano()
        self.type_in_own_top_pane("Da privet")
        # Over the bus first: the GTK entry is converted in place.
        p = self.zenity("Privet")
        self.keys("End", "ctrl+shift+x")
        self.assertEqual(self.zenity_result(p), "Привет")
        # The bus launcher of this run's session ends, and with it the accessibility bus.
        launcher = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
                                   "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                   "string:org.a11y.Bus"], env=self.env, capture_output=True, text=True, timeout=10)
        self.assertEqual(launcher.returncode, 0, launcher.stderr)
        os.kill(int(launcher.stdout.split()[-1]), signal.SIGTERM)
        time.sleep(1)
        self.env["NO_AT_BRIDGE"] = "1"
        p = self.zenity("Privet, mir")
        del self.env["NO_AT_BRIDGE"]
        self.keys("ctrl+shift+x")
        time.sleep(2)
        self.assertEqual(self.zenity_result(p), "Привет, мир")
        self.assertIsNone(zelvano.poll(), "zelvano ended")
        zelvano.send_signal(signal.SIGTERM)
        self.assertEqual(zelvano.wait(20), 0)
        self.assertEqual(Store(self.env["ZELVANO_REGISTRY"]).pane_text("TopText.txt"), "Da privet")

    def test_in_a_wayland_session_the_desktop_portal_brings_the_keys(self):
        self.start_portal()
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.env["QT_LOGGING_RULES"] = "zelvano.hotkeys=true"
        self.start_zelvano("-hide")
        self.assertTrue(wait_for(lambda: "BindShortcuts" in self.portal("Log"), timeout=10), "no shortcuts bound")
        bound = [c for c in json.loads(self.portal("Log")) if c["call"] == "BindShortcuts"][-1]
        self.assertEqual([s[1]["preferred_trigger"] for s in bound["shortcuts"]][:3],
                         ["CTRL+SHIFT+x", "CTRL+SHIFT+c", "CTRL+SHIFT+z"])
        texts = self.text_target()
        self.xdotool("type", "--delay", "20", "Privet")
        self.expect(lambda: texts()["line"], "Privet", "typing")
        self.assertNotEqual(self.portal("Press", "1000"), "", "no portal session")  # top to bottom
        self.expect(lambda: texts()["line"], "Привет", "the portal's activation did not convert")

        def log():
            with open(os.path.join(self.tmp, "zelvano.log"), errors="replace") as f:
                return f.read()
        # Why the keys act as they do is told, as on X11.
        for line in ("the keys come from the desktop portal", "portal: 5 shortcuts bound; 1000 as",
                     "portal: shortcut 1000 activated"):
            self.assertTrue(wait_for(lambda: line in log(), timeout=5), f"not in the log: {line}\n{log()}")

    def test_in_a_wayland_session_without_the_portals_shortcuts_the_hot_keys_page_says_so(self):
        self.start_portal("--without-global-shortcuts")
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.start_zelvano()
        self.activate("^Zelvano")
        self.keys("F2")
        self.activate("^Options$")
        self.keys("Home", "Down", "Down")  # the page list: General, View, Hot Keys

        def notes():
            result = subprocess.run([self.gi_python, ATSPI_DRIVE, "Zelvano", "showing", "Options", "label"],
                                    env=self.env, capture_output=True, text=True, timeout=30)
            found = [name for name in result.stdout.splitlines() if "zelvano --action" in name]
            return found or None
        shown = wait_for(notes, timeout=10, interval=0.5)
        self.assertTrue(shown, "the Hot Keys page has no note")
        self.assertEqual(len(shown), 1, shown)

    def drive(self, *args):
        """Runs an atspi_drive.py command against this run's Zelvano; its output lines."""
        python = python_with_atspi()
        if python is None:
            self.skipTest("the AT-SPI bindings (python3-gi, gir1.2-atspi-2.0) are missing")
        result = subprocess.run([python, ATSPI_DRIVE, "Zelvano", *args], env=self.env, capture_output=True,
                                text=True, timeout=30)
        self.assertEqual(result.returncode, 0, f"{args}: {result.stderr}")
        return result.stdout.splitlines()

    def click(self, role, name):
        """Clicks the middle of a control of the Options window, as the user would."""
        x, y = self.drive("centre", "Options", role, name)[0].split()
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", "1")
        time.sleep(0.3)

    def test_a_chord_that_is_a_hot_key_reaches_the_hot_key_field_and_moves(self):
        # The program's own grab must not take a chord typed into its Hot Keys field.
        zelvano = self.start_zelvano()
        self.activate("^Zelvano")
        self.keys("F2")
        self.activate("^Options$")
        self.keys("Home", "Down", "Down")  # the page list: General, View, Hot Keys
        self.click("combo box", "Action:")
        self.keys("Escape")  # the click opened the list: close it, the focus stays
        self.keys("Down", "Down", "Down", "Down")  # from no action to the fourth: Show/Hide
        self.click("text", "Hot Key:")

        def field():
            return self.atspi_text("Zelvano", "Options", "text", "Hot Key:")
        self.expect(field, "Ctrl+Shift+S", "Show/Hide is not selected")
        self.keys("ctrl+shift+s")  # Show/Hide's own chord: the window stays
        time.sleep(0.5)
        self.assertTrue(self.xdotool("search", "--onlyvisible", "--name", "^Zelvano"),
                        "the chord ran Show/Hide instead of reaching the field")
        self.keys("ctrl+shift+x")  # the chord of "Translit -> Cyrillic"
        self.expect(field, "Ctrl+Shift+X", "the chord did not reach the field")
        notes = [n for n in self.drive("showing", "Options", "label") if "moves to this action" in n]
        self.assertEqual(notes, ['Ctrl+Shift+X is the hot key of "Translit -> Cyrillic": it moves to this action, '
                                 'and "Translit -> Cyrillic" will have no hot key.'])
        self.keys("Escape")  # the first Esc only leaves the field, with what it had
        self.expect(field, "Ctrl+Shift+S", "Esc did not put the chord back")
        self.click("text", "Hot Key:")
        self.keys("ctrl+shift+x")
        self.expect(field, "Ctrl+Shift+X", "the chord did not reach the field")
        self.drive("click", "Options", "push button", "OK")
        self.assertTrue(wait_for(lambda: not self.xdotool("search", "--onlyvisible", "--name", "^Options$")),
                        "OK did not hide the dialog")

        # The keys are taken again, as applied: Ctrl+Shift+X is Show/Hide now.
        self.keys("ctrl+shift+x")
        self.assertTrue(wait_for(lambda: not self.xdotool("search", "--onlyvisible", "--name", "^Zelvano")),
                        "Ctrl+Shift+X did not hide the window")
        zelvano.send_signal(signal.SIGTERM)
        self.assertEqual(zelvano.wait(20), 0)
        from desktop_e2e import APP_KEY, Store
        options = Store(self.env["ZELVANO_REGISTRY"]).value(APP_KEY, "Options")[1]
        keys = [struct.unpack_from("<2H", options, 280 + 4 * slot) for slot in range(5)]
        self.assertEqual(keys[0], (0, 0), "the chord was left on its old action too")
        self.assertEqual(keys[3], (ord("X"), 6))

    def test_action_needs_a_running_copy_and_a_known_name(self):
        result = self.action("auto")
        self.assertEqual(result.returncode, 1)
        self.assertIn("not running", result.stderr)
        for args in (["nonsense"], [], ["auto", "extra"]):
            result = subprocess.run([PROGRAM, "--action", *args], env=self.env, capture_output=True, text=True,
                                    timeout=20)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn("usage", result.stderr)


# Holds a key grab on the root window, as another program would: Ctrl+Shift+<key>.
GRABBER = r"""
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                       ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
code = x.XKeysymToKeycode(d, x.XStringToKeysym(sys.argv[1].encode()))
for locks in (0, 2, 16, 18):  # none, Caps Lock, Num Lock, both
    x.XGrabKey(d, code, 4 | 1 | locks, x.XDefaultRootWindow(d), 1, 1, 1)
x.XSync(d, 0)
print("grabbed", flush=True)
time.sleep(600)
"""


# Calls a method of the stand-in portal's test interface with string arguments.
PORTAL_CONTROL = r"""
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
args = GLib.Variant("(" + "s" * (len(sys.argv) - 2) + ")", tuple(sys.argv[2:]))
reply = bus.call_sync("org.freedesktop.portal.Desktop", "/org/zelvano/test", "org.zelvano.test.FakePortal",
                      sys.argv[1], args, None, Gio.DBusCallFlags.NONE, 5000, None)
print(reply.unpack()[0] if reply.n_children() else "")
"""


def main():
    global PROGRAM, TEXT_TARGET
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    TEXT_TARGET = os.path.abspath(sys.argv.pop(1))
    result = unittest.main(exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
