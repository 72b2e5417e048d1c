// SPDX-License-Identifier: GPL-3.0-or-later
// The search for the accessibility bus that must come before libatspi is used.
#include "accessibility_bus.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvano::platform {
namespace {

using testing::TempDir;

constexpr int kTimeoutMs = 1000;

// Sets the variables the search reads for one test, and puts the old values back.
class Environment {
public:
    explicit Environment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const char* name : {"AT_SPI_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
            if (const char* old = std::getenv(name))
                saved_[name] = old;
            else
                saved_[name] = std::nullopt;
            ::unsetenv(name);
        }
        for (const auto& [name, value] : values) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
        }
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A socket that takes connections and never says a word, as a bus whose daemon hangs.
class SilentSocket {
public:
    explicit SilentSocket(const std::filesystem::path& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
    }
    ~SilentSocket() { ::close(fd_); }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

private:
    int fd_ = -1;
};

// A message bus of its own for the test: dbus-daemon on a socket in `folder`, either a
// bare one that starts no services or a session bus that starts the installed ones (the
// accessibility bus launcher among them).
class MessageBus {
public:
    enum Kind { Bare, Session };
    MessageBus(const TempDir& folder, Kind kind) {
        const std::string config =
            kind == Session ? std::string("--session")
                            : "--config-file=" +
                                  folder
                                      .Write("bus.conf",
                                             "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                                             "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                                             "busconfig.dtd\">\n<busconfig><type>session</type>"
                                             "<listen>unix:tmpdir=/tmp</listen><policy context=\"default\">"
                                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                             "</busconfig>\n")
                                      .string();
        const std::string listen = "--address=unix:dir=" + folder.Path().string();
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--print-address=1", listen.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char buffer[512];
        std::string line;
        for (ssize_t n; line.find('\n') == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            line.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        address_ = line.substr(0, line.find('\n'));
    }
    ~MessageBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    MessageBus(const MessageBus&) = delete;
    MessageBus& operator=(const MessageBus&) = delete;

    const std::string& Address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

TEST(AccessibilityBus, WhereNoBusCanBeReachedTheSearchSaysWhy) {
    TempDir dir;
    SilentSocket silent(dir / "silent");
    const struct {
        const char* name;
        std::map<std::string, std::optional<std::string>> environment;
        const char* because;
    } cases[] = {
        {"no session bus and no address", {}, "DBUS_SESSION_BUS_ADDRESS is not set"},
        {"an address leading nowhere",
         {{"AT_SPI_BUS_ADDRESS", "unix:path=" + (dir / "nowhere").string()}},
         "(from AT_SPI_BUS_ADDRESS) does not answer"},
        {"a bus that never answers",
         {{"AT_SPI_BUS_ADDRESS", "unix:path=" + (dir / "silent").string()}},
         "(from AT_SPI_BUS_ADDRESS) does not answer"},
        {"a session bus leading nowhere",
         {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "nowhere").string()}},
         "the D-Bus session bus does not answer"},
        {"a session bus that never answers",
         {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "silent").string()}},
         "the D-Bus session bus does not answer"},
        // No X server answers on this display, and the variable alone names no bus.
        {"an X display without a server", {{"DISPLAY", ":65000"}}, "DBUS_SESSION_BUS_ADDRESS is not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Environment environment(c.environment);
        const AccessibilityBusProbe probe = ProbeAccessibilityBus(kTimeoutMs);
        EXPECT_FALSE(probe.Reachable());
        EXPECT_TRUE(probe.address.empty());
        EXPECT_NE(probe.problem.find(c.because), std::string::npos) << probe.problem;
    }
}

TEST(AccessibilityBus, ABusThatAnswersIsFound) {
    TempDir dir;
    MessageBus bus(dir, MessageBus::Bare);
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    EXPECT_EQ(CheckMessageBus(bus.Address(), kTimeoutMs), "");

    // Named directly, it is used as it stands.
    {
        Environment environment({{"AT_SPI_BUS_ADDRESS", bus.Address()}});
        const AccessibilityBusProbe probe = ProbeAccessibilityBus(kTimeoutMs);
        EXPECT_TRUE(probe.Reachable()) << probe.problem;
        EXPECT_EQ(probe.address, bus.Address());
    }
    // A session bus that cannot start the bus launcher names none; the reason says so.
    {
        Environment environment({{"DBUS_SESSION_BUS_ADDRESS", bus.Address()}});
        const AccessibilityBusProbe probe = ProbeAccessibilityBus(kTimeoutMs);
        EXPECT_FALSE(probe.Reachable());
        EXPECT_NE(probe.problem.find("names no accessibility bus"), std::string::npos) << probe.problem;
    }
}

TEST(AccessibilityBus, TheSessionBusStartsTheLauncherAndNamesItsBus) {
    TempDir dir;
    MessageBus session(dir, MessageBus::Session);
    ASSERT_FALSE(session.Address().empty()) << "dbus-daemon did not start";
    Environment environment({{"DBUS_SESSION_BUS_ADDRESS", session.Address()}});
    const AccessibilityBusProbe probe = ProbeAccessibilityBus(kTimeoutMs);
    EXPECT_TRUE(probe.Reachable()) << probe.problem;
    EXPECT_NE(probe.address, session.Address());
    EXPECT_EQ(CheckMessageBus(probe.address, kTimeoutMs), "");
}

} // namespace
} // namespace zelvano::platform
