// SPDX-License-Identifier: GPL-3.0-or-later
// The autostart entry and the single-instance lock.
#include "zelvano/platform/autostart.h"
#include "zelvano/platform/single_instance_lock.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvano::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;

TEST(Autostart, ExecQuotesThePathTwice) {
    EXPECT_EQ(AutostartExec("/usr/bin/zelvano", false), "\"/usr/bin/zelvano\"");
    EXPECT_EQ(AutostartExec("/usr/bin/zelvano", true), "\"/usr/bin/zelvano\" -hide");
    EXPECT_EQ(AutostartExec("/opt/My Apps/zelvano", false), "\"/opt/My Apps/zelvano\"");
    // " becomes \" for Exec, and that backslash is doubled as a desktop-entry string.
    EXPECT_EQ(AutostartExec("/a\"b", false), "\"/a\\\\\"b\"");
    EXPECT_EQ(AutostartExec("/a$b`c", false), "\"/a\\\\$b\\\\`c\"");
    EXPECT_EQ(AutostartExec("/a\\b", false), "\"/a\\\\\\\\b\"");
    EXPECT_EQ(AutostartExec("/100%", false), "\"/100%%\"");
    EXPECT_EQ(AutostartEntryText("/usr/bin/zelvano", true),
              "[Desktop Entry]\nType=Application\nName=Zelvano\nExec=\"/usr/bin/zelvano\" -hide\nTerminal=false\n");
}

TEST(Autostart, EntryIsValidForDesktopFileValidate) {
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "desktop-file-validate is not installed";
    }
    TempDir dir;
    const char* paths[] = {"/usr/bin/zelvano", "/opt/My Apps/zelvano", "/home/u/it's \"here\"/zel vano",
                           "/tmp/a$b`c\\d%e/zelvano", "/tmp/тест/zelvano"};
    for (const char* program : paths) {
        for (const bool hidden : {false, true}) {
            const auto entry = dir / "autostart" / "zelvano.desktop";
            ASSERT_TRUE(WriteAutostartEntry(entry, program, hidden));
            const std::string command = "desktop-file-validate '" + entry.string() + "' 2>&1";
            std::string output;
            if (FILE* p = ::popen(command.c_str(), "r")) {
                char buffer[512];
                while (std::fgets(buffer, sizeof buffer, p) != nullptr)
                    output += buffer;
                EXPECT_EQ(::pclose(p), 0) << program << "\n" << output;
            }
            EXPECT_EQ(output, "") << program;
        }
    }
}

TEST(Autostart, WriteAndRemoveTouchOnlyTheEntry) {
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    const auto entry = AutostartEntryPath();
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(entry, dir / "autostart" / "zelvano.desktop");
    std::filesystem::create_directories(entry.parent_path());
    const auto other = dir.Write("autostart/other.desktop", "[Desktop Entry]\n");
    ASSERT_TRUE(WriteAutostartEntry(entry, "/usr/bin/zelvano", false));
    EXPECT_EQ(ReadBytes(entry), AutostartEntryText("/usr/bin/zelvano", false));
    EXPECT_TRUE(RemoveAutostartEntry(entry));
    EXPECT_TRUE(RemoveAutostartEntry(entry));
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry.parent_path()), {}), 1);
}

TEST(SingleInstanceLock, OneHolderAtATimeAndReleasedWhenTheHolderDies) {
    TempDir dir;
    const auto path = dir / "zelvano" / "Zelvano 6.0.lock";
    {
        SingleInstanceLock first(path);
        EXPECT_EQ(first.Status(), SingleInstanceLock::State::Acquired);
        struct stat st {};
        ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        SingleInstanceLock second(path);
        EXPECT_EQ(second.Status(), SingleInstanceLock::State::HeldByOther);
    }
    EXPECT_TRUE(SingleInstanceLock(path).Held());

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        SingleInstanceLock held(path);
        const char c = held.Held() ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(SingleInstanceLock(path).Status(), SingleInstanceLock::State::HeldByOther);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(SingleInstanceLock(path).Held());
    ::close(ready[0]);
    ::close(ready[1]);
}

// Without XDG_RUNTIME_DIR the lock's folder is in /tmp, where anyone may make it first.
TEST(SingleInstanceLock, AFolderThatIsNotPrivateIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& folder, const std::filesystem::path& elsewhere)> make;
    };
    const Case cases[] = {
        {"open to everyone",
         [](const auto& folder, const auto&) {
             ::mkdir(folder.c_str(), 0700);
             ::chmod(folder.c_str(), 0777);
         }},
        {"readable by the group", [](const auto& folder, const auto&) { ::mkdir(folder.c_str(), 0750); }},
        {"a link to a private folder",
         [](const auto& folder, const auto& elsewhere) {
             ::mkdir(elsewhere.c_str(), 0700);
             std::filesystem::create_directory_symlink(elsewhere, folder);
         }},
        {"another user's",
         [](const auto& folder, const auto&) {
             ::mkdir(folder.c_str(), 0700);
             if (::chown(folder.c_str(), 65534, 65534) != 0)
                 ::chmod(folder.c_str(), 0770); // without the right to give it away, still not private
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto folder = dir / "zelvano-1000";
        c.make(folder, dir / "elsewhere");
        const auto path = folder / "Zelvano 6.0.lock";
        SingleInstanceLock lock(path);
        EXPECT_EQ(lock.Status(), SingleInstanceLock::State::Unavailable);
        EXPECT_NE(lock.Problem().find(folder.string()), std::string::npos) << lock.Problem();
        EXPECT_TRUE(SingleInstanceLock::FolderProblem(path));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << "nothing made in it";
    }
    TempDir dir;
    const auto path = dir / "zelvano-1000" / "Zelvano 6.0.lock";
    EXPECT_FALSE(SingleInstanceLock::FolderProblem(path)) << "a folder yet to be made";
    EXPECT_TRUE(SingleInstanceLock(path).Held());
    EXPECT_FALSE(SingleInstanceLock::FolderProblem(path));
}

TEST(SingleInstanceLock, DefaultPathFollowsTheRuntimeFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = saved != nullptr ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(SingleInstanceLock::DefaultPath(), "/run/user/1000/zelvano/Zelvano 6.0.lock");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstanceLock::DefaultPath(),
              std::filesystem::path("/tmp") / ("zelvano-" + std::to_string(::geteuid())) / "Zelvano 6.0.lock");
    if (saved != nullptr)
        ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

} // namespace
} // namespace zelvano::platform
