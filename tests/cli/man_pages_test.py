#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The manual pages say what --help says: every option, command, environment variable and
exit status in the programs' help is in their manual page, and every option the manual
page lists is one the program takes. The help is read from the built programs, run with
no display: --help needs none."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI, DESKTOP, MAN_FOLDER = sys.argv[1:4]
del sys.argv[1:4]

CLI_COMMANDS = [[], ["convert"], ["profiles"], ["profiles", "show"], ["profiles", "export"], ["profiles", "import"],
                ["standards"], ["translate-files"]]


def run_help(program, args):
    home = tempfile.mkdtemp()
    try:
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "ZELVANO_REGISTRY": os.path.join(home, "none.db")}
        result = subprocess.run([program, *args, "--help"], env=env, capture_output=True, text=True, timeout=60)
    finally:
        shutil.rmtree(home)
    if result.returncode != 0:
        raise AssertionError(f"{program} {' '.join(args)} --help: status {result.returncode}: {result.stderr}")
    return result.stdout


def read_man(name):
    with open(os.path.join(MAN_FOLDER, name), encoding="utf-8") as f:
        return f.read()


def roff(text):
    return text.replace("-", "\\-")


def help_options(text):
    """Option names in the option lines of a help text ("  -p,--profile TEXT ...", "  -min ...")."""
    options = set()
    for line in text.splitlines():
        m = re.match(r"^  (-[-\w]+(?:, ?-[-\w]+)*)", line)
        if m:
            options.update(o.strip() for o in m.group(1).split(","))
    return options


def section(text, start, ends):
    """The lines of a help section that starts with `start` and ends at a blank line."""
    at = text.find(start)
    if at < 0:
        return []
    lines = []
    for line in text[at + len(start):].splitlines()[1:]:
        if not line.strip() or line.strip().endswith(":") and not line.startswith(" "):
            break
        lines.append(line)
    return lines


def help_variables(text):
    names = set()
    for line in section(text, "Environment:", ()):
        m = re.match(r"^  ([A-Z_]+(?:, [A-Z_]+)*)", line)
        if m:
            names.update(n.strip() for n in m.group(1).split(","))
    return names


def help_exit_codes(text):
    return {m.group(1) for line in section(text, "Exit status:", ()) if (m := re.match(r"^  (\d+)  ", line))}


def man_section(man, name):
    m = re.search(r"^\.SH " + re.escape(name) + r"\n(.*?)(?=^\.SH |\Z)", man, re.S | re.M)
    if not m:
        raise AssertionError(f"no {name} section")
    return m.group(1)


def man_listed_options(man):
    """The options a manual page describes: the first words of its .TP entries."""
    options = set()
    for m in re.finditer(r"^\.TP\n(\.[A-Z]+ )?(.*)$", man, re.M):
        line = re.sub(r"\\f[BIRP]", " ", m.group(2)).replace("\\-", "-")
        options.update(re.findall(r"(?<![\w-])--?[a-z][\w-]*", line))
    return options


class ManPages(unittest.TestCase):
    def check(self, man, helps, extra_words=()):
        for args, text in helps:
            where = " ".join(["--help"] + args)
            for option in help_options(text):
                self.assertTrue(roff(option) in man, f"{where}: {option} is not in the manual page")
            for name in help_variables(text):
                self.assertRegex(man_section(man, "ENVIRONMENT"), r"(?m)^\.BR? .*\b" + name + r"\b",
                                 f"{where}: {name} is not in ENVIRONMENT")
            codes = help_exit_codes(text)
            self.assertTrue(codes, f"{where}: no exit statuses")
            for code in codes:
                self.assertRegex(man_section(man, "EXIT STATUS"), r"(?m)^\.B " + code + "$", f"{where}: status {code}")
        for word in extra_words:
            self.assertTrue(word in man, f"{word} is not in the manual page")
        described = man_listed_options(man)
        offered = set().union(*(help_options(text) for _, text in helps))
        self.assertFalse(described - offered, "options in the manual page that no --help lists")
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES"):
            self.assertRegex(man, r"(?m)^\.SH " + heading + "$")

    def test_zelvano_cli(self):
        helps = [(args, run_help(CLI, args)) for args in CLI_COMMANDS]
        commands = {m.group(1) for _, t in helps for m in re.finditer(r"(?m)^  ([a-z][a-z-]+) {2,}", t)}
        self.assertIn("translate-files", commands)
        self.check(read_man("zelvano-cli.1"), helps, extra_words=sorted(commands))

    def test_zelvano(self):
        text = run_help(DESKTOP, [])
        for option in ("-min", "-max", "-hide", "--action"):
            self.assertIn(option, help_options(text))
        self.check(read_man("zelvano.1"), [([], text)])

    def test_the_pages_format_without_warnings(self):
        if not shutil.which("groff"):
            self.skipTest("groff is not installed")
        for name in ("zelvano.1", "zelvano-cli.1"):
            result = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", "-K", "utf8", os.path.join(MAN_FOLDER, name)],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, "", name)


if __name__ == "__main__":
    unittest.main()
