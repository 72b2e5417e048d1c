#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives a running program through the accessibility bus (AT-SPI), as a screen reader does.

Usage: atspi_drive.py APPLICATION COMMAND [ARGS...]
  click WINDOW ROLE NAME...   press each named control (role: "radio button", "push button",
                              "check box") in the window whose name is WINDOW
  centre WINDOW ROLE NAME     prints the screen position of the named control's centre, "X Y"
  checked WINDOW ROLE NAME    prints "1" when the control is checked, else "0"
  unnamed WINDOW              prints the role of every control of the window that has no name
  text WINDOW ROLE [NAME]     prints the text of the window's first object of that role
                              (and name)
  showing WINDOW ROLE         prints the name of every object of that role (say, "label") on screen
  menus                       prints the names of the menu bar's menus, one a line
Exit status 3 when the application, the window or a control is not found.
"""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

CONTROL_ROLES = {"push button", "radio button", "check box", "text", "combo box", "list", "toggle button"}


def find_application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


def find_window(app, name):
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is not None and window.get_name() == name:
            return window
    return None


def find_control(window, role, name):
    for node in walk(window):
        if node.get_role_name() == role and node.get_name() == name:
            return node
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    app = find_application(argv[1])
    if app is None:
        print(f"no application {argv[1]}", file=sys.stderr)
        return 3
    command = argv[2]
    if command == "menus":
        for node in walk(app):
            if node.get_role_name() == "menu bar":
                for i in range(node.get_child_count()):
                    print(node.get_child_at_index(i).get_name())
                return 0
        return 3
    window = find_window(app, argv[3])
    if window is None:
        print(f"no window {argv[3]}", file=sys.stderr)
        return 3
    if command == "click":
        role = argv[4]
        for name in argv[5:]:
            control = find_control(window, role, name)
            if control is None:
                print(f"no {role} {name}", file=sys.stderr)
                return 3
            Atspi.Action.do_action(control, 0)
        return 0
    if command == "centre":
        control = find_control(window, argv[4], argv[5])
        if control is None:
            print(f"no {argv[4]} {argv[5]}", file=sys.stderr)
            return 3
        box = Atspi.Component.get_extents(control, Atspi.CoordType.SCREEN)
        print(box.x + box.width // 2, box.y + box.height // 2)
        return 0
    if command == "checked":
        control = find_control(window, argv[4], argv[5])
        if control is None:
            return 3
        print("1" if control.get_state_set().contains(Atspi.StateType.CHECKED) else "0")
        return 0
    if command == "text":
        for node in walk(window):
            if node.get_role_name() == argv[4] and (len(argv) < 6 or node.get_name() == argv[5]):
                print(Atspi.Text.get_text(node, 0, -1))
                return 0
        return 3
    if command == "showing":
        for node in walk(window):
            if node.get_role_name() == argv[4] and node.get_state_set().contains(Atspi.StateType.SHOWING):
                print(node.get_name().replace("\n", " "))
        return 0
    if command == "unnamed":
        for node in walk(window):
            if node.get_role_name() in CONTROL_ROLES and not node.get_name():
                print(node.get_role_name())
        return 0
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
