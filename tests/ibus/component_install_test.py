#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The installed IBus component file starts the installed engine: `cmake --install` with
DESTDIR and a prefix, as a package build runs it, must write the prefix's path (without
DESTDIR) into the component's exec line, and put the engine there.

Installs only the engine's folder of the build.

Usage: component_install_test.py BUILD_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

BUILD = None


class ComponentInstallTest(unittest.TestCase):
    def test_exec_line_names_the_installed_engine(self):
        for prefix in ("/usr", "/opt/zelvano"):
            with tempfile.TemporaryDirectory(prefix="zelvano-ibus-install-") as destdir:
                done = subprocess.run(["cmake", "--install", os.path.join(BUILD, "ibus"), "--prefix", prefix],
                                      env=dict(os.environ, DESTDIR=destdir), capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                component = os.path.join(destdir + prefix, "share/ibus/component/zelvano.xml")
                root = ElementTree.parse(component).getroot()
                program, *args = root.findtext("exec").split()
                self.assertEqual(program, os.path.join(prefix, "libexec/zelvano/zelvano-ibus-engine"))
                self.assertEqual(args, ["--ibus"])
                self.assertTrue(os.access(destdir + program, os.X_OK), program)
                self.assertEqual(root.findtext("engines/engine/name"), "zelvano")


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
