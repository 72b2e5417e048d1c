// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibility_bus.h"

#include <gio/gio.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace zelvano::platform {
namespace {

template <typename T> struct Unref {
    void operator()(T* object) const { g_object_unref(object); }
};

struct Closer {
    void operator()(GDBusConnection* connection) const {
        g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
        g_object_unref(connection);
    }
};
using Connection = std::unique_ptr<GDBusConnection, Closer>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

// Runs one of GIO's asynchronous calls on a main context of its own until it ends; after
// `timeoutMs` it is cancelled. libdbus's blocking calls would not do: they wait without
// any bound while a bus that took the connection never authenticates it.
class BoundedCall {
public:
    explicit BoundedCall(int timeoutMs)
        : context_(g_main_context_new()), cancellable_(g_cancellable_new()), timeout_(g_timeout_source_new(
                                                                               static_cast<guint>(timeoutMs))) {
        g_main_context_push_thread_default(context_);
        g_source_set_callback(
            timeout_,
            [](gpointer cancellable) -> gboolean {
                g_cancellable_cancel(static_cast<GCancellable*>(cancellable));
                return G_SOURCE_REMOVE;
            },
            cancellable_.get(), nullptr);
        g_source_attach(timeout_, context_);
    }
    ~BoundedCall() {
        g_source_destroy(timeout_);
        g_source_unref(timeout_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    BoundedCall(const BoundedCall&) = delete;
    BoundedCall& operator=(const BoundedCall&) = delete;

    GCancellable* Cancellable() const { return cancellable_.get(); }
    static void Finished(GObject*, GAsyncResult* result, gpointer self) {
        static_cast<BoundedCall*>(self)->result_.reset(G_ASYNC_RESULT(g_object_ref(result)));
    }
    // The call's result, once it has come.
    GAsyncResult* Wait() {
        while (!result_)
            g_main_context_iteration(context_, TRUE);
        return result_.get();
    }
    // Why the call failed: the error, or the timeout that cancelled it.
    std::string Problem(const GError* error) const {
        if (g_cancellable_is_cancelled(cancellable_.get()))
            return "no answer in time";
        return error != nullptr ? error->message : "no answer";
    }

private:
    GMainContext* context_;
    std::unique_ptr<GCancellable, Unref<GCancellable>> cancellable_;
    GSource* timeout_;
    std::unique_ptr<GAsyncResult, Unref<GAsyncResult>> result_;
};

// Sends a call and waits at most `timeoutMs` for its answer; null, with the reason in
// `problem`, when none came.
GVariant* CallBounded(GDBusConnection* connection, const char* destination, const char* path,
                      const char* interface, const char* method, GVariant* parameters, const GVariantType* replyType,
                      int timeoutMs, std::string& problem) {
    BoundedCall call(timeoutMs);
    g_dbus_connection_call(connection, destination, path, interface, method, parameters, replyType,
                           G_DBUS_CALL_FLAGS_NONE, timeoutMs, call.Cancellable(), &BoundedCall::Finished, &call);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(connection, call.Wait(), &error);
    const Error failure(error);
    if (reply == nullptr)
        problem = call.Problem(error);
    return reply;
}

// A connection to the message bus at `address` that has answered a Hello; null, with the
// reason in `problem`, otherwise. A connection of its own: the shared one of the session
// would end the whole process when its bus goes away. GIO's own Hello waits 25 s for a bus
// that hangs, whatever it is told, so the Hello is sent here.
Connection Open(const std::string& address, int timeoutMs, std::string& problem) {
    Connection connection;
    {
        BoundedCall call(timeoutMs);
        g_dbus_connection_new_for_address(address.c_str(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr,
                                          call.Cancellable(), &BoundedCall::Finished, &call);
        GError* error = nullptr;
        connection.reset(g_dbus_connection_new_for_address_finish(call.Wait(), &error));
        const Error failure(error);
        if (!connection) {
            problem = call.Problem(error);
            return nullptr;
        }
    }
    GVariant* hello = CallBounded(connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "Hello", nullptr, G_VARIANT_TYPE("(s)"), timeoutMs, problem);
    if (hello == nullptr)
        return nullptr;
    g_variant_unref(hello);
    return connection;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The AT_SPI_BUS property of the default screen's root window, which the bus launcher
// sets; empty when there is none or no X display.
std::string X11BusAddress() {
    if (Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty())
        return {};
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> x(xcb_connect(nullptr, &screenNumber),
                                                                      &xcb_disconnect);
    if (xcb_connection_has_error(x.get()) != 0)
        return {};
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return {};
    constexpr char kName[] = "AT_SPI_BUS";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(x.get(), xcb_intern_atom(x.get(), 1, sizeof kName - 1, kName), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    // libatspi reads at most BUFSIZ 32-bit units; no address comes near that.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        xcb_get_property_reply(x.get(),
                               xcb_get_property(x.get(), 0, screens.data->root, atom->atom, XCB_ATOM_STRING, 0, 8192),
                               nullptr),
        &std::free);
    if (!property || property->type != XCB_ATOM_STRING || property->format != 8)
        return {};
    const auto* value = static_cast<const char*>(xcb_get_property_value(property.get()));
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(property.get()));
    // The launcher stores the terminating NUL too.
    return std::string(value, strnlen(value, length));
}

// A connection to the session bus named by DBUS_SESSION_BUS_ADDRESS, or null with the reason.
Connection OpenSessionBus(int timeoutMs, std::string& problem) {
    const std::string session = Environment("DBUS_SESSION_BUS_ADDRESS");
    if (session.empty()) {
        problem = "there is no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
        return nullptr;
    }
    std::string why;
    Connection connection = Open(session, timeoutMs, why);
    if (!connection)
        problem = "the D-Bus session bus does not answer: " + why;
    return connection;
}

// Asks the session bus's org.a11y.Bus where the accessibility bus is.
std::string SessionBusAddress(int timeoutMs, std::string& problem) {
    Connection connection = OpenSessionBus(timeoutMs, problem);
    if (!connection)
        return {};
    std::string why;
    // The bus launcher may be started for this call: it gets as long again.
    GVariant* reply = CallBounded(connection.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                  nullptr, G_VARIANT_TYPE("(s)"), 2 * timeoutMs, why);
    std::string address;
    const bool answered = reply != nullptr;
    if (answered) {
        const gchar* value = nullptr;
        g_variant_get(reply, "(&s)", &value);
        address = value != nullptr ? value : "";
        g_variant_unref(reply);
    }
    if (address.empty())
        problem = "the session bus names no accessibility bus: " + (answered ? "an empty address" : why);
    return address;
}

} // namespace

std::string CheckMessageBus(const std::string& address, int timeoutMs) {
    std::string problem;
    return Open(address, timeoutMs, problem) ? std::string() : problem;
}

AccessibilityBusProbe ProbeAccessibilityBus(int timeoutMs) {
    AccessibilityBusProbe probe;
    std::string address = Environment("AT_SPI_BUS_ADDRESS");
    std::string source = "AT_SPI_BUS_ADDRESS";
    if (address.empty()) {
        address = X11BusAddress();
        source = "the X display";
    }
    if (address.empty()) {
        address = SessionBusAddress(timeoutMs, probe.problem);
        source = "the session bus";
        if (address.empty())
            return probe;
    }
    if (std::string problem = CheckMessageBus(address, timeoutMs); !problem.empty()) {
        probe.problem = "the accessibility bus " + address + " (from " + source + ") does not answer: " + problem;
        return probe;
    }
    probe.address = std::move(address);
    return probe;
}

} // namespace zelvano::platform
