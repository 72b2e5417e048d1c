// SPDX-License-Identifier: GPL-3.0-or-later
// What a run puts on the disk, and in which order, so that a power cut at any moment
// leaves what undo needs: the list record of a change before the change, the new content
// of a file before the name that gives it, and the folder after the swap. Seen by standing
// between the program and the C library's calls that flush and rename. Standing between it
// and write() too, every write taking only part of what it is given, as a write may.

#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/files/undo_journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string>* calls = nullptr; // written down while set
bool shortWrites = false; // while set, each write to a file takes half of what it is given

std::string FileOf(int fd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("?");
}

template <typename Function>
Function* Real(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd) {
    static auto* real = Real<int(int)>("fsync");
    if (calls != nullptr)
        calls->push_back("fsync " + FileOf(fd));
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static auto* real = Real<int(int)>("fdatasync");
    if (calls != nullptr)
        calls->push_back("fdatasync " + FileOf(fd));
    return real(fd);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static auto* real = Real<ssize_t(int, const void*, size_t)>("write");
    if (shortWrites && fd > STDERR_FILENO && size > 1)
        size /= 2;
    return real(fd, data, size);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept {
    static auto* real = Real<int(int, const char*, int, const char*, unsigned)>("renameat2");
    if (calls != nullptr)
        calls->push_back(std::string("rename ") + to);
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    static auto* real = Real<int(int, const char*, int, const char*)>("renameat");
    if (calls != nullptr)
        calls->push_back(std::string("rename ") + to);
    return real(fromFolder, from, toFolder, to);
}

namespace zelvano::files::testing {
namespace {

TEST(UndoFlush, EachChangeReachesTheDiskAfterItsRecordAndItsContent) {
    TempTree tree;
    TempTree state;
    tree.Write("music/dom.txt", "mat");
    FileTranslationRequest request;
    request.path = tree.Path("music");
    request.allFiles = request.entry = request.name = true;
    UndoJournal journal(state.Root() / "undo");
    std::vector<std::string> log;
    calls = &log;
    const Outcome run = JournaledRun(request, journal);
    calls = nullptr;
    ASSERT_EQ(run.changes.size(), 2u) << "the content, then the name";

    std::string trace;
    for (const std::string& call : log)
        trace += "\n  " + call;
    SCOPED_TRACE("calls:" + trace);
    const auto find = [&](const std::string& call, std::size_t from = 0) {
        for (std::size_t i = from; i < log.size(); ++i) {
            if (log[i] == call)
                return i;
        }
        return log.size();
    };
    // Whether a call for which `matches` holds comes between `from` and `to`.
    const auto between = [&](std::size_t from, std::size_t to, auto matches) {
        for (std::size_t i = from; i < to && i < log.size(); ++i) {
            if (matches(log[i]))
                return true;
        }
        return false;
    };
    const std::string list = (state.Root() / "undo" / "list").string();
    const std::string music = tree.Path("music");
    const std::size_t swap = find("rename dom.txt");
    const std::size_t rename = find("rename дом.txt", swap);
    ASSERT_LT(swap, log.size()) << "the new content takes the file's name";
    ASSERT_LT(rename, log.size()) << "the file gets its new name";

    const auto listFlush = [&](const std::string& call) { return call == "fdatasync " + list; };
    const auto contentFlush = [&](const std::string& call) {
        return call.starts_with("fdatasync " + music + "/") || call.starts_with("fsync " + music + "/");
    };
    const auto folderFlush = [&](const std::string& call) { return call == "fsync " + music; };
    EXPECT_TRUE(between(0, swap, listFlush)) << "the content's record is on the disk before the swap";
    EXPECT_TRUE(between(0, swap, contentFlush)) << "the new content is on the disk before the swap";
    EXPECT_TRUE(between(swap, rename, folderFlush)) << "the swap is on the disk after it is made";
    EXPECT_TRUE(between(swap, rename, listFlush)) << "the rename's record is on the disk before the rename";
}

TEST(UndoFlush, WritesThatTakePartOfTheirBytesLoseNothingToTheJournal) {
    TempTree tree;
    TempTree state;
    const std::string song = Id3v1File(std::string(5000, '\x55'), "dom");
    tree.Write("music/mat.txt", "mat tom");
    tree.Write("music/dom.mp3", song);
    FileTranslationRequest request;
    request.path = tree.Path("music");
    request.allFiles = request.entry = request.name = request.mp3TagV1 = true;
    UndoJournal journal(state.Root() / "undo");
    shortWrites = true;
    const Outcome run = JournaledRun(request, journal);
    const UndoJournal::UndoOutcome undo = journal.Undo();
    shortWrites = false;

    for (const FileFailure& failure : run.failures)
        ADD_FAILURE() << failure.path << ": " << failure.reason;
    EXPECT_EQ(Describe(run.changes, tree.Path("music")),
              (std::vector<std::string>{"tag dom.mp3", "rename dom.mp3 -> дом.mp3", "content mat.txt",
                                        "rename mat.txt -> мат.txt"}));
    for (const std::string& problem : undo.problems)
        ADD_FAILURE() << problem;
    EXPECT_TRUE(undo.undone);
    EXPECT_EQ(undo.restored, run.changes.size());
    EXPECT_EQ(tree.Read("music/dom.mp3"), song);
    EXPECT_EQ(tree.Read("music/mat.txt"), "mat tom");
}

} // namespace
} // namespace zelvano::files::testing
