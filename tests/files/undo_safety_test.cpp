// SPDX-License-Identifier: GPL-3.0-or-later
// The undo journal as an attacker and a careful user meet it: a journal someone else could
// have written is refused, a damaged list is refused whole, a second run waits for the
// first, files come back with their owner, permissions and time, and a tree deeper than
// any path the system takes comes back too.

#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/files/undo_journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::files::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Rewrites the file in place: it keeps its owner and permissions.
void RewriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string Join(const std::vector<std::string>& parts, char separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i > 0 ? std::string(1, separator) : std::string()) + parts[i];
    return text;
}

// A journaled run that leaves every kind of record: a text rewritten and renamed, a tag
// written in place and its file renamed.
struct JournaledTree {
    TempTree tree;
    TempTree state;
    fs::path folder = state.Root() / "undo";
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;

    JournaledTree() {
        tree.Write("music/dom.txt", "mat");
        tree.Write("music/tom.mp3", Id3v1File(std::string(1000, '\x55'), "shtat"));
        before = tree.Snapshot();
        FileTranslationRequest request;
        request.path = tree.Path("music");
        request.allFiles = request.name = request.entry = request.mp3TagV1 = true;
        UndoJournal journal(folder);
        const Outcome run = JournaledRun(request, journal);
        EXPECT_TRUE(run.failures.empty());
        EXPECT_EQ(run.changes.size(), 4u);
        after = tree.Snapshot();
    }

    // The kept tag: the one file of 128 bytes among the kept originals.
    fs::path KeptTag() const {
        for (const auto& entry : fs::directory_iterator(folder / "kept")) {
            if (entry.is_regular_file() && entry.file_size() == 128)
                return entry.path();
        }
        return {};
    }
};

TEST(UndoTrust, AJournalSomeoneElseCouldHaveWrittenIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const JournaledTree&)> spoil;
    };
    const Case cases[] = {
        {"folder open to everyone", [](const JournaledTree& j) { fs::permissions(j.folder, fs::perms::all); }},
        {"folder of another user", [](const JournaledTree& j) { ASSERT_EQ(::chown(j.folder.c_str(), kOtherUser, kOtherUser), 0); }},
        {"list of another user",
         [](const JournaledTree& j) { ASSERT_EQ(::chown((j.folder / "list").c_str(), kOtherUser, kOtherUser), 0); }},
        {"list others may write",
         [](const JournaledTree& j) { ASSERT_EQ(::chmod((j.folder / "list").c_str(), 0666), 0); }},
        {"list a link to a copy of it",
         [](const JournaledTree& j) {
             fs::copy_file(j.folder / "list", j.state.Root() / "copy");
             fs::remove(j.folder / "list");
             fs::create_symlink(j.state.Root() / "copy", j.folder / "list");
         }},
        {"kept folder open to everyone",
         [](const JournaledTree& j) { fs::permissions(j.folder / "kept", fs::perms::all); }},
        {"kept tag of another user",
         [](const JournaledTree& j) { ASSERT_EQ(::chown(j.KeptTag().c_str(), kOtherUser, kOtherUser), 0); }},
        {"kept tag others may write", [](const JournaledTree& j) { ASSERT_EQ(::chmod(j.KeptTag().c_str(), 0666), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournaledTree j;
        c.spoil(j);
        const auto outcome = UndoJournal(j.folder).Undo();
        EXPECT_FALSE(outcome.undone);
        EXPECT_EQ(outcome.restored, 0u);
        ASSERT_FALSE(outcome.problems.empty());
        EXPECT_NE(outcome.problems[0].find(j.folder.string()), std::string::npos) << outcome.problems[0];
        EXPECT_EQ(j.tree.Snapshot(), j.after) << "nothing is put back";
    }
    // Nor does a run keep its journal in another user's folder.
    TempTree state;
    fs::create_directories(state.Root() / "undo");
    ASSERT_EQ(::chown((state.Root() / "undo").c_str(), kOtherUser, kOtherUser), 0);
    UndoJournal journal(state.Root() / "undo");
    EXPECT_TRUE(journal.Begin());
    journal.End();
}

TEST(UndoTrust, AListWithADamagedRecordIsRefusedWhole) {
    struct Case {
        const char* name;
        char kind;         // the record changed
        std::size_t field; // its field changed
        std::function<std::string(const std::string&)> value;
    };
    const auto is = [](std::string text) { return [text](const std::string&) { return text; }; };
    const Case cases[] = {
        {"tag offset not a number", 'T', 4, is("%zz")},
        {"tag offset not at the tag", 'T', 4, is("0")},
        {"tag offset past the file", 'T', 4, is("999999")},
        {"kept name outside the journal", 'T', 3, is("../../x")},
        {"kept name empty", 'F', 3, is("")},
        {"relative path", 'T', 1, [](const std::string& path) { return path.substr(1); }},
        {"path through ..", 'F', 1, [](const std::string& path) { return path + "/../x"; }},
        {"escape that is no escape", 'F', 1, [](const std::string& path) { return path + "%G1"; }},
        {"rename into another folder", 'R', 2, is("/tmp/elsewhere.txt")},
        {"size not a number", 'F', 7, is("12x")},
        {"negative size", 'F', 7, is("-3")},
        {"unknown kind", 'F', 0, is("Q")},
        {"a field more", 'F', 4, is("0\t0")},
        {"permissions beyond the mode bits", 'T', 15, is("65535")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournaledTree j;
        auto lines = Split(ReadFile(j.folder / "list"), '\n');
        bool changed = false;
        for (std::string& line : lines) {
            if (!changed && line.size() > 2 && line[0] == c.kind && line[1] == '\t') {
                auto fields = Split(line, '\t');
                ASSERT_LT(c.field, fields.size());
                fields[c.field] = c.value(fields[c.field]);
                line = Join(fields, '\t');
                changed = true;
            }
        }
        ASSERT_TRUE(changed);
        RewriteFile(j.folder / "list", Join(lines, '\n'));
        const auto outcome = UndoJournal(j.folder).Undo();
        EXPECT_FALSE(outcome.undone);
        EXPECT_EQ(outcome.restored, 0u);
        ASSERT_FALSE(outcome.problems.empty());
        EXPECT_NE(outcome.problems[0].find("damaged"), std::string::npos) << outcome.problems[0];
        EXPECT_EQ(j.tree.Snapshot(), j.after) << "nothing is put back";
    }
}

// A line cut short by a run that died while writing it lists a change not yet made.
TEST(UndoTrust, OnlyALastLineCutShortIsLeftOut) {
    JournaledTree j;
    std::string list = ReadFile(j.folder / "list");
    ASSERT_TRUE(list.ends_with("E\n"));
    list.resize(list.size() - 2);
    RewriteFile(j.folder / "list", list + "R\t/x");
    const auto outcome = UndoJournal(j.folder).Undo();
    EXPECT_TRUE(outcome.undone) << (outcome.problems.empty() ? "" : outcome.problems[0]);
    EXPECT_EQ(j.tree.Snapshot(), j.before);
}

// Two runs at once: a second window, or the command line while the dialog runs.
TEST(UndoTrust, ASecondRunWhileOneRunsIsRefusedAndLosesNothing) {
    TempTree tree;
    TempTree state;
    tree.Write("one/dom.txt", "mat");
    tree.Write("one/tom.txt", "shtat");
    tree.Write("two/mat.txt", "dom");
    const fs::path folder = state.Root() / "undo";
    UndoJournal first(folder);
    ASSERT_FALSE(first.Begin());
    bool triedSecond = false;
    FileTranslationRun run;
    run.beforeChange = [&](const FileChange& change, ChangeSite& site) { return first.BeforeChange(change, site); };
    run.onChange = [&](const FileChange& change) {
        first.AfterChange(change);
        if (triedSecond)
            return;
        triedSecond = true;
        UndoJournal second(folder);
        const auto refused = second.Begin();
        EXPECT_TRUE(refused) << "the second run must wait";
        if (refused) {
            EXPECT_NE(refused->find("another translation is running"), std::string::npos) << *refused;
        } else {
            FileTranslationRequest other;
            other.path = tree.Path("two");
            other.allFiles = other.entry = true;
            FileTranslationRun secondRun;
            secondRun.beforeChange = [&](const FileChange& c, ChangeSite& site) { return second.BeforeChange(c, site); };
            secondRun.onChange = [&](const FileChange& c) { second.AfterChange(c); };
            TranslatePath(other, TestSettings(), secondRun);
            second.End();
        }
        const auto undo = UndoJournal(folder).Undo();
        EXPECT_FALSE(undo.undone) << "nor is an undo made in the middle of a run";
        EXPECT_FALSE(undo.problems.empty());
    };
    FileTranslationRequest request;
    request.path = tree.Path("one");
    request.allFiles = request.entry = true;
    ASSERT_TRUE(TranslatePath(request, TestSettings(), run));
    first.End();
    ASSERT_TRUE(triedSecond);
    EXPECT_EQ(tree.Read("one/dom.txt"), "мат");
    EXPECT_EQ(tree.Read("one/tom.txt"), "штат");

    const auto outcome = UndoJournal(folder).Undo();
    EXPECT_TRUE(outcome.undone) << (outcome.problems.empty() ? "" : outcome.problems[0]);
    EXPECT_EQ(tree.Read("one/dom.txt"), "mat");
    EXPECT_EQ(tree.Read("one/tom.txt"), "shtat");
    UndoJournal next(folder);
    EXPECT_FALSE(next.Begin()) << "once the run has ended the next one may begin";
    next.End();
}

// A path given relative to the working folder, with "." and "..", is undone from anywhere.
TEST(UndoPaths, ARunGivenARelativePathIsUndoneFromAnotherFolder) {
    TempTree tree;
    TempTree state;
    tree.Write("music/dom.txt", "mat");
    tree.MakeFolder("elsewhere");
    const auto before = tree.Snapshot();
    const fs::path working = fs::current_path();
    fs::current_path(tree.Root() / "elsewhere");
    FileTranslationRequest request;
    request.path = "../music/./";
    request.allFiles = request.name = request.entry = true;
    UndoJournal journal(state.Root() / "undo");
    const Outcome run = JournaledRun(request, journal);
    fs::current_path("/");
    const auto outcome = journal.Undo();
    fs::current_path(working);
    EXPECT_EQ(run.changes.size(), 2u);
    EXPECT_TRUE(outcome.undone) << (outcome.problems.empty() ? "" : outcome.problems[0]);
    EXPECT_EQ(tree.Snapshot(), before);
}

struct Unmount {
    fs::path folder;
    ~Unmount() {
        if (!folder.empty())
            ::umount2(folder.c_str(), MNT_DETACH);
    }
};

TEST(UndoAttributes, AFilePutBackHasItsOwnerPermissionsAndTimeBack) {
    struct Case {
        const char* name;
        bool journalElsewhere; // on another file system: the original is kept as a copy
        bool tag;              // an ID3v1 tag written in place
    };
    const Case cases[] = {
        {"rewritten, journal on another file system", true, false},
        {"rewritten, journal on the same file system", false, false},
        {"tag written in place", false, true},
    };
    constexpr timespec kTime{1000000000, 123456789};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        TempTree state;
        const fs::path folder = state.Root() / "undo";
        Unmount unmount;
        if (c.journalElsewhere) {
            fs::create_directories(folder);
            if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0)
                GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
            unmount.folder = folder;
        }
        const std::string name = c.tag ? "dom.mp3" : "dom.txt";
        const std::string bytes = c.tag ? Id3v1File(std::string(500, '\x55'), "dom") : "mat dom";
        tree.Write(name, bytes);
        const std::string path = tree.Path(name);
        ASSERT_EQ(::chown(path.c_str(), 1234, 2345), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        const timespec times[2] = {kTime, kTime};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

        FileTranslationRequest request;
        request.path = path;
        request.entry = !c.tag;
        request.mp3TagV1 = c.tag;
        UndoJournal journal(folder);
        ASSERT_EQ(JournaledRun(request, journal).changes.size(), 1u);
        ASSERT_NE(tree.Read(name), bytes);
        const auto outcome = journal.Undo();
        ASSERT_TRUE(outcome.undone) << (outcome.problems.empty() ? "" : outcome.problems[0]);

        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(tree.Read(name), bytes);
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 2345u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtim.tv_sec, kTime.tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, kTime.tv_nsec);
    }
}

// Walks down `levels` folders named `folder` from `root`, one open folder at a time, and
// answers the content of `file` at the bottom; nothing when a level is missing or holds
// anything else.
std::optional<std::string> DeepFile(const fs::path& root, const std::string& folder, int levels,
                                    const std::string& file) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        const int sub = ::openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = sub;
    }
    if (fd < 0)
        return std::nullopt;
    const int in = ::openat(fd, file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    if (in < 0)
        return std::nullopt;
    std::string bytes(64, '\0');
    const ssize_t n = ::read(in, bytes.data(), bytes.size());
    ::close(in);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

// Removes a chain of single folders too deep for path calls, from the bottom up.
void RemoveDeep(const fs::path& root) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> names;
    while (fd >= 0) {
        std::string next;
        if (DIR* list = ::fdopendir(::dup(fd))) {
            while (const dirent* entry = ::readdir(list)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                if (entry->d_type == DT_DIR)
                    next = name;
                else
                    ::unlinkat(fd, name.c_str(), 0);
            }
            ::closedir(list);
        }
        if (next.empty())
            break;
        const int sub = ::openat(fd, next.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = sub;
        names.push_back(next);
    }
    while (fd >= 0 && !names.empty()) {
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = up;
        ::unlinkat(fd, names.back().c_str(), AT_REMOVEDIR);
        names.pop_back();
    }
    if (fd >= 0)
        ::close(fd);
}

TEST(UndoDeep, ATreeDeeperThanAnyPathIsPutBack) {
    constexpr int kLevels = 3000; // "dom/" 3,000 times: far beyond PATH_MAX
    // In memory where the system has it: the flushes of 3,000 listed changes to a disk are
    // not what this is about.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::path();
    TempTree tree(base);
    TempTree state(base);
    const fs::path root = tree.Root() / "music";
    fs::create_directories(root);
    struct Cleanup {
        fs::path root;
        ~Cleanup() { RemoveDeep(root); }
    } cleanup{root};
    {
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < kLevels && fd >= 0; ++i) {
            ASSERT_EQ(::mkdirat(fd, "dom", 0755), 0);
            const int sub = ::openat(fd, "dom", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = sub;
        }
        ASSERT_GE(fd, 0);
        const int file = ::openat(fd, "mat.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_EQ(::write(file, "tom", 3), 3);
        ::close(file);
        ::close(fd);
    }
    ASSERT_EQ(DeepFile(root, "dom", kLevels, "mat.txt"), "tom");

    FileTranslationRequest request;
    request.path = root.string();
    request.allFiles = request.allFolders = request.allSubFolders = request.name = request.entry = true;
    UndoJournal journal(state.Root() / "undo");
    const Outcome run = JournaledRun(request, journal);
    ASSERT_TRUE(run.failures.empty()) << run.failures[0].reason;
    ASSERT_EQ(run.changes.size(), static_cast<std::size_t>(kLevels) + 2);
    ASSERT_EQ(DeepFile(root, "дом", kLevels, "мат.txt"), "том");

    const auto outcome = journal.Undo();
    EXPECT_TRUE(outcome.undone) << outcome.problems.size() << " problems, the first: "
                                << (outcome.problems.empty() ? "" : outcome.problems[0].substr(0, 200));
    EXPECT_EQ(outcome.restored, run.changes.size());
    EXPECT_EQ(DeepFile(root, "dom", kLevels, "mat.txt"), "tom");
}

} // namespace
} // namespace zelvano::files::testing
