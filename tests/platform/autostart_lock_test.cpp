// The autostart entry and the single-instance lock.
#include "zelvano/platform/autostart.h"
#include "zelvano/platform/single_instance_lock.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
