// SPDX-License-Identifier: GPL-3.0-or-later
// The channel a second start uses to reach the running copy.
#include "zelvano/platform/instance_channel.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace zelvano::platform {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// A listening socket whose one connection is served by `serve` on a thread.
class FakeRunningCopy {
public:
    template <typename Serve> FakeRunningCopy(const std::filesystem::path& path, Serve serve) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        thread_ = std::thread([this, serve] {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection >= 0) {
                serve(connection);
                ::close(connection);
            }
        });
    }
    ~FakeRunningCopy() {
        thread_.join();
        ::close(listener_);
    }

private:
    int listener_ = -1;
    std::thread thread_;
};

std::string ReadLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

TEST(InstanceChannel, SocketLiesBesideTheLock) {
    EXPECT_EQ(InstanceSocketPath("/run/user/1000/zelvano/Zelvano 6.0.lock"),
              "/run/user/1000/zelvano/Zelvano 6.0.socket");
}

TEST(InstanceChannel, SendsOneLineAndReturnsTheReplyLine) {
    TempDir dir;
    const auto path = dir / "Zelvano 6.0.socket";
    std::string received;
    bool sameUser = false;
    {
        FakeRunningCopy copy(path, [&](int fd) {
            sameUser = PeerIsSameUser(fd);
            received = ReadLine(fd);
            const char reply[] = "ok\nignored";
            EXPECT_GT(::write(fd, reply, sizeof reply - 1), 0);
        });
        EXPECT_EQ(SendToRunningCopy(path, "action auto", 2s), "ok");
    }
    EXPECT_EQ(received, "action auto");
    EXPECT_TRUE(sameUser);
}

TEST(InstanceChannel, NoCopyOrNoAnswerGivesNothing) {
    TempDir dir;
    // No socket at all, and a socket file nobody listens on (left by a crashed copy).
    EXPECT_EQ(SendToRunningCopy(dir / "missing.socket", "start", 1s), std::nullopt);
    const auto stale = dir / "stale.socket";
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    EXPECT_EQ(SendToRunningCopy(stale, "start", 1s), std::nullopt);

    // A copy that takes the request but never answers, and one that hangs up mid-line.
    const auto hung = dir / "hung.socket";
    {
        FakeRunningCopy copy(hung, [](int fd) {
            ReadLine(fd);
            std::this_thread::sleep_for(2s);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(SendToRunningCopy(hung, "start", 200ms), std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    }
    const auto cut = dir / "cut.socket";
    {
        FakeRunningCopy copy(cut, [](int fd) {
            ReadLine(fd);
            EXPECT_EQ(::write(fd, "sho", 3), 3);
        });
        EXPECT_EQ(SendToRunningCopy(cut, "start", 2s), std::nullopt);
    }
}

} // namespace
} // namespace zelvano::platform
