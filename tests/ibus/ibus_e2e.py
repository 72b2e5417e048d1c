#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end test of the IBus input method engine.

Runs under dbus-run-session with its own Xvfb and openbox, a private ibus-daemon that
reads the component file of the build (IBUS_COMPONENT_PATH) and a private settings store.
Keys typed by xdotool reach zenity's GTK entry (GTK_IM_MODULE=ibus) and a Qt line edit
(QT_IM_MODULE=ibus) through the engine.

Usage: dbus-run-session -- ibus_e2e.py COMPONENT_DIR PATH_TO_IME_TARGET PATH_TO_ZELVANO_CLI
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "app"))
from desktop_e2e import PATIENCE, Desktop, wait_for  # noqa: E402

COMPONENT_DIR = None
IME_TARGET = None
CLI = None

def python_with_ibus():
    """An interpreter that has the GObject bindings of IBus (Debian's own python3 does)."""
    for python in (sys.executable, "/usr/bin/python3"):
        probe = subprocess.run([python, "-c", "import gi; gi.require_version('IBus', '1.0')"], capture_output=True)
        if probe.returncode == 0:
            return python
    raise unittest.SkipTest("no python3 with the IBus bindings (gir1.2-ibus-1.0, python3-gi)")


TYPED = "Privet, mir! Shchuka"
STANDARD = "Привет, мир! Шчука"  # the Standard profile: "shch" is "шч", "sch'" would be "щ"
QWER = "Зкшмуеб ьшк! Ырсрглф"    # the QWER profile: the same keys on the Russian layout


class IBusEngineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        cls.tmp = tempfile.mkdtemp(prefix="zelvano-ibus-")
        home = os.path.join(cls.tmp, "home")
        os.mkdir(home)
        cls.env = dict(os.environ, DISPLAY=cls.desktop.display, HOME=home,
                       XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_CACHE_HOME=os.path.join(home, "cache"),
                       ZELVANO_REGISTRY=os.path.join(cls.tmp, "registry.db"), IBUS_COMPONENT_PATH=COMPONENT_DIR,
                       LANG="C.UTF-8", LC_ALL="C.UTF-8", NO_AT_BRIDGE="1")
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "GTK_IM_MODULE", "QT_IM_MODULE",
                     "XMODIFIERS", "IBUS_ADDRESS"):
            cls.env.pop(name, None)
        cls.daemon_log = open(os.path.join(cls.tmp, "ibus-daemon.log"), "wb")
        cls.daemon = subprocess.Popen(["ibus-daemon", "--panel=disable", "--emoji-extension=disable",
                                       "--config=disable", "--replace"], env=cls.env,
                                      stdout=cls.daemon_log, stderr=subprocess.STDOUT)
        engines = wait_for(lambda: "zelvano" in cls.ibus("list-engine"), timeout=30)
        if not engines:
            cls.tearDownClass()
            raise RuntimeError("ibus-daemon does not list the zelvano engine")
        cls.use_engine()

    @classmethod
    def tearDownClass(cls):
        cls.daemon.terminate()
        try:
            cls.daemon.wait(10)
        except subprocess.TimeoutExpired:
            cls.daemon.kill()
            cls.daemon.wait()
        cls.daemon_log.close()
        cls.desktop.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def ibus(cls, *args):
        return subprocess.run(["ibus", *args], env=cls.env, capture_output=True, text=True).stdout.strip()

    @classmethod
    def use_engine(cls):
        assert wait_for(lambda: cls.ibus("engine", "zelvano") == "" and cls.ibus("engine") == "zelvano",
                        timeout=20), "the zelvano engine could not be chosen"

    def setUp(self):
        self.processes = []
        self.choose("profile.0")

    def tearDown(self):
        for p in self.processes:
            if p.poll() is None:
                p.kill()
                p.wait()

    # -- helpers ---------------------------------------------------------------------------
    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout.strip()

    def choose(self, item):
        """Activates an item of the engine's indicator menu, as a panel does."""
        address = self.ibus("address")
        path = "/org/freedesktop/IBus/Engine"
        nodes = wait_for(lambda: re.findall(r"node (\d+)", subprocess.run(
            ["gdbus", "introspect", "--address", address, "--dest", "org.freedesktop.IBus.Zelvano",
             "--object-path", path], env=self.env, capture_output=True, text=True).stdout), timeout=20)
        self.assertTrue(nodes, "the engine has no engine objects")
        for node in nodes:
            done = subprocess.run(["gdbus", "call", "--address", address, "--dest", "org.freedesktop.IBus.Zelvano",
                                   "--object-path", f"{path}/{node}", "--method",
                                   "org.freedesktop.IBus.Engine.PropertyActivate", item, "1"],
                                  env=self.env, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)

    def type_into(self, args, title, im_variable, text=TYPED):
        """Starts a field program, types `text` into it and returns what it printed on Return."""
        env = dict(self.env, **{im_variable: "ibus"})
        p = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(p)
        windows = wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", title).split(), timeout=30)
        self.assertTrue(windows, f"no window {title}")
        self.assertTrue(wait_for(lambda: self.xdotool("windowactivate", "--sync", windows[0]) == ""
                                 and self.xdotool("getactivewindow") == windows[0], timeout=10),
                        f"{title} did not get the focus")
        # The toolkit makes its input context once the window has the focus; keys typed
        # before it is there reach the field without the engine.
        time.sleep(0.5 * PATIENCE)
        self.xdotool("type", "--delay", "40", text)
        time.sleep(0.5)
        self.xdotool("key", "Return")
        out, _ = p.communicate(timeout=20)
        return out.rstrip("\n")

    def zenity(self, *options, text=TYPED):
        return self.type_into(["zenity", *options, "--title=GTK target"], "^GTK target$", "GTK_IM_MODULE", text)

    def qt(self, *options, text=TYPED):
        return self.type_into([IME_TARGET, *options], "^Qt target$", "QT_IM_MODULE", text)

    # -- tests -----------------------------------------------------------------------------
    def test_gtk_entry_types_through_the_standard_profile(self):
        self.assertEqual(self.zenity("--entry"), STANDARD)

    def test_qt_line_edit_types_through_the_standard_profile(self):
        self.assertEqual(self.qt(), STANDARD)

    def test_profile_chosen_in_the_menu_changes_what_is_typed(self):
        self.choose("profile.4")
        self.assertEqual(self.zenity("--entry"), QWER)
        self.assertEqual(self.qt(), QWER)

    def test_standard_chosen_in_the_menu(self):
        self.choose("standard.iso9")  # reversible: typing Latin gives Cyrillic
        self.assertEqual(self.zenity("--entry", text="Ŝuka"), "Щука")

    def test_switched_off_keys_pass_through(self):
        self.choose("off")
        self.assertEqual(self.qt(), TYPED)

    def test_password_field_gets_the_keys_as_typed(self):
        self.assertEqual(self.zenity("--password"), TYPED)
        self.assertEqual(self.qt("--password"), TYPED)

    def engine_processes(self):
        """The engine programs ibus-daemon started."""
        children = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    command = f.read().split(b"\0")[0]
            except OSError:
                continue
            parent = int(stat.rsplit(")", 1)[1].split()[1])
            if parent == self.daemon.pid and command.endswith(b"zelvano-ibus-engine"):
                children.append(int(entry))
        return children

    def test_engine_started_anew_types_through_the_stored_profile(self):
        self.choose("profile.4")
        engines = self.engine_processes()
        self.assertEqual(len(engines), 1)
        os.kill(engines[0], signal.SIGTERM)
        self.assertTrue(wait_for(lambda: not self.engine_processes(), timeout=20))
        self.use_engine()  # ibus-daemon starts the engine again
        self.assertEqual(self.zenity("--entry"), QWER)

    def client(self, *args):
        """What a bare input context of ibus-daemon got: see ibus_client.py."""
        done = subprocess.run([python_with_ibus(), os.path.join(HERE, "ibus_client.py"), *args], env=self.env,
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)

    # The toolkits keep the input method away from their password fields; a program that
    # does not still only says what the field is for.
    def test_context_for_a_password_gets_the_keys_unconverted(self):
        state = self.client("--password", "shchuka")
        self.assertEqual(state["taken"], [False] * 7)
        self.assertEqual(state["committed"], "")
        self.assertEqual(state["preedit"], "")

    def test_preedit_is_committed_once_when_the_focus_moves(self):
        state = self.client("Sh")
        self.assertEqual(state["taken"], [True, True])
        self.assertEqual((state["committed"], state["preedit"]), ("", "Ш"))
        state = self.client("--focus-out", "Sh")
        self.assertEqual((state["committed"], state["preedit"]), ("Ш", ""))

    def test_profile_edited_while_the_engine_runs_takes_effect(self):
        self.choose("profile.8")  # User1: empty, so nothing converts
        self.assertEqual(self.qt(text="abc"), "abc")
        profile = os.path.join(self.tmp, "greek.ini")
        with open(profile, "wb") as f:
            f.write(b"\xff\xfe" + "[Lang]\r\nLangTop=Latin\r\nLangBottom=Greek\r\n[Translation]\r\n"
                    "a -> <- \u03b1\r\nb -> <- \u03b2\r\n".encode("utf-16-le"))
        imported = subprocess.run([CLI, "profiles", "import", profile, "9"], env=self.env, capture_output=True,
                                  text=True)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        # The engine reads the store again shortly after it changed.
        self.assertTrue(wait_for(lambda: self.qt(text="abc") == "\u03b1\u03b2c", timeout=20))


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    COMPONENT_DIR, IME_TARGET, CLI = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main(verbosity=2)
