// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading all of something through calls that stop short: a file size limit
// cuts a write in two, and a signal that interrupts a write to a full pipe makes it answer
// with what it took so far.

#include "file_size_limit.h"
#include "zelvano/platform/posix_io.h"
#include "zelvano/platform/xdg_dirs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zelvano::platform {
namespace {

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

class TempFile {
public:
    TempFile() {
        char pattern[] = "/tmp/zelvano-posix-io-XXXXXX";
        fd_ = UniqueFd(::mkstemp(pattern));
        path_ = pattern;
    }
    ~TempFile() { ::unlink(path_.c_str()); }
    int Fd() const { return fd_.Get(); }
    const std::string& Path() const { return path_; }

private:
    UniqueFd fd_;
    std::string path_;
};

TEST(PosixIo, AWriteCutShortByTheFileSizeLimitGoesOnAndReportsWhyItStopped) {
    struct Case {
        std::size_t size;
        bool fits;
    };
    constexpr rlim_t kLimit = 10000;
    for (const Case c : {Case{kLimit, true}, Case{kLimit + 1, false}, Case{3 * kLimit, false}}) {
        SCOPED_TRACE(c.size);
        TempFile file;
        ASSERT_TRUE(file.Fd() >= 0);
        const std::string bytes = Pattern(c.size);
        bool written = false;
        int error = 0;
        {
            // Beyond the limit the kernel takes what fits, then refuses with EFBIG.
            const zelvano::testing::FileSizeLimit limit(kLimit);
            ASSERT_TRUE(limit.Set());
            errno = 0;
            written = WriteAll(file.Fd(), bytes);
            error = errno;
        }

        EXPECT_EQ(written, c.fits);
        if (!c.fits) {
            EXPECT_EQ(error, EFBIG) << "the failure after the short write, not the short write itself";
        }
        struct stat st {};
        ASSERT_EQ(::fstat(file.Fd(), &st), 0);
        EXPECT_EQ(static_cast<std::size_t>(st.st_size), std::min<std::size_t>(c.size, kLimit))
            << "the part that fitted was written, not dropped";
        std::string back;
        UniqueFd again(::open(file.Path().c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(ReadAll(again.Get(), back));
        EXPECT_EQ(back, bytes.substr(0, kLimit));
    }
}

std::atomic<int> interruptions{0};
extern "C" void Interrupted(int) {
    interruptions.fetch_add(1, std::memory_order_relaxed);
}

TEST(PosixIo, AWriteInterruptedPartwayThroughAPipeDeliversEveryByteInOrder) {
    // Without SA_RESTART a blocked write that already moved some bytes answers with their
    // number, and one that moved none fails with EINTR: both must go on.
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = Interrupted;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    const std::string bytes = Pattern(4 << 20);
    std::atomic<bool> writing{true};
    std::optional<bool> written;
    int error = 0;
    pthread_t writerThread{};
    std::atomic<bool> started{false};
    std::thread writer([&] {
        writerThread = ::pthread_self();
        started = true;
        written = WriteAll(writeEnd.Get(), bytes);
        error = errno;
        writeEnd.Close();
        writing = false;
    });
    while (!started)
        std::this_thread::yield();
    std::string received;
    char buffer[4096];
    while (true) {
        if (writing)
            ::pthread_kill(writerThread, SIGUSR1);
        const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    writer.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(*written) << ErrnoText(error);
    EXPECT_GT(interruptions.load(), 0);
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes) << "bytes lost or repeated at an interruption";
}

TEST(PosixIo, ReadAllTakesEverythingAndReportsAFailure) {
    TempFile file;
    const std::string bytes = Pattern(200000); // several times the read buffer
    ASSERT_TRUE(WriteAll(file.Fd(), bytes));
    std::string back = "kept:";
    UniqueFd reader(::open(file.Path().c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(ReadAll(reader.Get(), back));
    EXPECT_TRUE(back == "kept:" + bytes) << "appended after what was there";

    UniqueFd writeOnly(::open(file.Path().c_str(), O_WRONLY | O_CLOEXEC));
    std::string none;
    errno = 0;
    EXPECT_FALSE(ReadAll(writeOnly.Get(), none));
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_FALSE(WriteAll(reader.Get(), "x"));
    EXPECT_EQ(errno, EBADF);
}

TEST(PosixIo, ErrnoTextIsTheSystemsWords) {
    EXPECT_EQ(ErrnoText(ENOENT), "No such file or directory");
    EXPECT_EQ(ErrnoText(EACCES), "Permission denied");
    EXPECT_NE(ErrnoText(123456).find("123456"), std::string::npos) << "an unknown number is named";
}

TEST(PosixIo, AnOwnedDescriptorIsClosedOnceByItsLastOwner) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int raw = fds[0];
    UniqueFd writeEnd(fds[1]);
    {
        UniqueFd first(raw);
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first.Valid()); // NOLINT(bugprone-use-after-move): the move empties it
        EXPECT_EQ(second.Get(), raw);
        UniqueFd third;
        third = std::move(second);
        EXPECT_EQ(third.Get(), raw);
        EXPECT_NE(::fcntl(raw, F_GETFD), -1) << "still open while owned";
    }
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1) << "closed when its owner went";
}

// HOME unset or empty: the base folders are relative, the same for every one of them.
TEST(XdgDirs, StateHomeFollowsTheSameRulesAsTheOtherBaseFolders) {
    struct Case {
        const char* xdg;  // null: unset
        const char* home; // null: unset
        const char* expected;
    };
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    for (const Case c : {Case{"/state", "/home/u", "/state"}, Case{"relative", "/home/u", "/home/u/.local/state"},
                         Case{nullptr, "/home/u", "/home/u/.local/state"}, Case{nullptr, nullptr, ".local/state"},
                         Case{nullptr, "", ".local/state"}}) {
        SCOPED_TRACE(c.expected);
        c.xdg != nullptr ? ::setenv("XDG_STATE_HOME", c.xdg, 1) : ::unsetenv("XDG_STATE_HOME");
        c.home != nullptr ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(XdgStateHome(), std::filesystem::path(c.expected));
        if (c.xdg == nullptr) {
            ::unsetenv("XDG_DATA_HOME");
            EXPECT_EQ(XdgDataHome().parent_path(), XdgStateHome().parent_path());
        }
    }
    ::unsetenv("XDG_STATE_HOME");
    savedHome != nullptr ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
} // namespace zelvano::platform
