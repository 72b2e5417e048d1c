// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding the accessibility bus before libatspi is asked to use it. libatspi ends the
// process (a GLib error, SIGTRAP) when a call finds no bus, and its own search may start
// a session bus or wait up to 25 s for one; this search starts nothing, bounds every
// step, and says why it found no bus.

#include <string>

namespace zelvano::platform {

struct AccessibilityBusProbe {
    std::string address; // where the bus answered; empty when it did not
    std::string problem; // why no bus can be used; empty when one answered

    bool Reachable() const { return problem.empty() && !address.empty(); }
};

// The accessibility bus in libatspi's order: AT_SPI_BUS_ADDRESS, then the AT_SPI_BUS
// property of the X root window (under X11 only), then org.a11y.Bus on the session bus
// named by DBUS_SESSION_BUS_ADDRESS (never one started for the purpose). The bus found
// must answer a Hello within `timeoutMs`; the session bus gets as long again for the
// launcher to start.
AccessibilityBusProbe ProbeAccessibilityBus(int timeoutMs);

// Whether a message bus at `address` answers a Hello within `timeoutMs`: empty when it
// does, else why not.
std::string CheckMessageBus(const std::string& address, int timeoutMs);

} // namespace zelvano::platform
