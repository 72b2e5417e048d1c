#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for the desktop portal (org.freedesktop.portal.Desktop) on the session bus,
with the GlobalShortcuts interface as desktops offer it: CreateSession and BindShortcuts
answer through the Response signal of a Request object, and a bound session gets
Activated and Deactivated signals when one of its shortcuts is "pressed".

Tests steer it over the bus, at /org/zelvano/test (interface org.zelvano.test.FakePortal):
  Log() -> s            the calls received so far, as a JSON list
  Press(s id) -> s      Activated then Deactivated for `id` on the newest open session;
                        returns that session's path, "" when there is none
  PressOn(o session, s id)  the same on a session of the caller's choice

Options:
  --without-global-shortcuts  the portal object offers another interface only
  --session-handle-type s|o   the type of "session_handle" in the CreateSession results
                              (the documented "s", or the object path some portals send)
  --refuse                    every request ends with response 2 (failed)

Prints "ready" once it owns its name. Ends on SIGTERM.
"""

import json
import signal
import sys

from gi.repository import Gio, GLib

PORTAL_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"

SHORTCUTS_XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

OTHER_XML = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

REQUEST_XML = """
<node>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
    <signal name="Response"><arg type="u" name="response"/><arg type="a{sv}" name="results"/></signal>
  </interface>
</node>
"""

SESSION_XML = """
<node>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed"><arg type="a{sv}" name="details"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

CONTROL_XML = """
<node>
  <interface name="org.zelvano.test.FakePortal">
    <method name="Log"><arg type="s" name="log" direction="out"/></method>
    <method name="Press">
      <arg type="s" name="id" direction="in"/><arg type="s" name="session" direction="out"/>
    </method>
    <method name="PressOn">
      <arg type="o" name="session" direction="in"/><arg type="s" name="id" direction="in"/>
    </method>
  </interface>
</node>
"""


def interface(xml):
    return Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]


def types_of(variant, options):
    """The D-Bus type of each entry of an a{sv}, so tests can check what the caller sent."""
    return {key: variant.lookup_value(key, None).get_type_string() for key in options}


class FakePortal:
    def __init__(self, args):
        self.with_shortcuts = "--without-global-shortcuts" not in args
        self.handle_type = args[args.index("--session-handle-type") + 1] if "--session-handle-type" in args else "s"
        self.refuse = "--refuse" in args
        self.log = []
        self.sessions = []  # open session paths, oldest first
        self.bound = {}  # session path -> shortcut ids
        self.connection = None
        self.registrations = []

    # -- bus plumbing ---------------------------------------------------------------------
    def acquired(self, connection, _name):
        self.connection = connection
        if self.with_shortcuts:
            self.export(PORTAL_PATH, SHORTCUTS_XML, self.portal_call, {"version": 1})
        else:
            self.export(PORTAL_PATH, OTHER_XML, None, {"version": 2})
        self.export("/org/zelvano/test", CONTROL_XML, self.control_call, {})

    def name_owned(self, _connection, _name):
        print("ready", flush=True)

    def name_lost(self, _connection, _name):
        print("name lost", file=sys.stderr, flush=True)
        loop.quit()

    def export(self, path, xml, on_call, properties):
        def method(connection, sender, path, iface, name, params, invocation):
            if on_call is None:
                invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", name)
                return
            on_call(sender, path, name, params, invocation)

        def get_property(connection, sender, path, iface, name):
            return GLib.Variant("u", properties[name])

        return self.connection.register_object(path, interface(xml), method, get_property, None)

    def emit(self, path, iface, signal_name, signature, values):
        self.connection.emit_signal(None, path, iface, signal_name, GLib.Variant(signature, values))

    def request_path(self, sender, token):
        return f"{PORTAL_PATH}/request/{sender[1:].replace('.', '_')}/{token}"

    def respond_later(self, path, results):
        """Exports the Request object, and emits its Response right after the method reply
        went out: as early as a portal can, so a caller that subscribes to it only once the
        reply has come misses it."""
        registration = self.export(path, REQUEST_XML, lambda *a: a[-1].return_value(None), {})

        def respond():
            if self.refuse:
                self.emit(path, "org.freedesktop.portal.Request", "Response", "(ua{sv})", (2, {}))
            else:
                self.emit(path, "org.freedesktop.portal.Request", "Response", "(ua{sv})", (0, results))
            self.connection.unregister_object(registration)
            return False
        GLib.idle_add(respond)

    # -- the portal -----------------------------------------------------------------------
    def portal_call(self, sender, _path, name, params, invocation):
        if name == "CreateSession":
            options = params.unpack()[0]
            self.log.append({"call": name, "types": types_of(params.get_child_value(0), options)})
            token = options.get("handle_token", "t")
            session_token = options.get("session_handle_token", "s")
            request = self.request_path(sender, token)
            session = f"{PORTAL_PATH}/session/{sender[1:].replace('.', '_')}/{session_token}"
            if not self.refuse:
                self.open_session(session)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            self.respond_later(request, {"session_handle": GLib.Variant(self.handle_type, session)})
        elif name == "BindShortcuts":
            session, shortcuts, parent, options = params.unpack()
            self.log.append({"call": name, "session": session, "parent_window": parent,
                             "shortcuts": [[sid, props] for sid, props in shortcuts],
                             "types": types_of(params.get_child_value(3), options),
                             "shortcuts_type": params.get_child_value(1).get_type_string()})
            token = options.get("handle_token", "t")
            request = self.request_path(sender, token)
            if session in self.sessions:
                self.bound[session] = [sid for sid, _ in shortcuts]
            invocation.return_value(GLib.Variant("(o)", (request,)))
            described = [(sid, {"description": GLib.Variant("s", props.get("description", "")),
                                "trigger_description": GLib.Variant("s", props.get("preferred_trigger", ""))})
                         for sid, props in shortcuts]
            self.respond_later(request, {"shortcuts": GLib.Variant("a(sa{sv})", described)})
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", name)

    def open_session(self, path):
        def session_call(sender, path, name, params, invocation):
            self.log.append({"call": "Session.Close", "session": path})
            if path in self.sessions:
                self.sessions.remove(path)
            self.connection.unregister_object(registration)
            invocation.return_value(None)
        registration = self.export(path, SESSION_XML, session_call, {"version": 1})
        self.sessions.append(path)

    # -- the tests' side ------------------------------------------------------------------
    def control_call(self, _sender, _path, name, params, invocation):
        if name == "Log":
            invocation.return_value(GLib.Variant("(s)", (json.dumps(self.log),)))
        elif name == "Press":
            session = self.sessions[-1] if self.sessions else ""
            if session:
                self.press(session, params.unpack()[0])
            invocation.return_value(GLib.Variant("(s)", (session,)))
        elif name == "PressOn":
            session, sid = params.unpack()
            self.press(session, sid)
            invocation.return_value(None)

    def press(self, session, sid):
        now = GLib.get_monotonic_time() // 1000
        for signal_name in ("Activated", "Deactivated"):
            self.emit(PORTAL_PATH, "org.freedesktop.portal.GlobalShortcuts", signal_name, "(osta{sv})",
                      (session, sid, now, {}))


loop = GLib.MainLoop()


def main():
    portal = FakePortal(sys.argv[1:])
    Gio.bus_own_name(Gio.BusType.SESSION, PORTAL_NAME, Gio.BusNameOwnerFlags.NONE, portal.acquired,
                     portal.name_owned, portal.name_lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: (loop.quit(), False)[1])
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
