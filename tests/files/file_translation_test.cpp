// SPDX-License-Identifier: GPL-3.0-or-later
// TranslatePath over temporary trees: refusals, folder options, names, clashes, links,
// dry runs, order, progress and cancelling.
#include "file_size_limit.h"
#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/files/file_translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvano::files {
namespace {

using testing::Describe;
using testing::TempTree;
using testing::TestSettings;
using testing::Translate;
namespace fs = std::filesystem;

std::vector<std::string> Paths(const TempTree& tree) {
    std::vector<std::string> paths;
    for (const auto& [path, content] : tree.Snapshot())
        paths.push_back(path);
    return paths;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// tam/ { dom.txt, mod/ { tot.txt, dam/ { ad.txt } } }
void MakeSampleTree(const TempTree& tree) {
    tree.Write("tam/dom.txt", "mama");
    tree.Write("tam/mod/tot.txt", "tat");
    tree.Write("tam/mod/dam/ad.txt", "da");
}

TEST(TranslatePath, RefusesWhatCannotBeTranslated) {
    TempTree tree;
    MakeSampleTree(tree);
    const auto before = tree.Snapshot();

    FileTranslationRequest empty;
    empty.name = true;
    EXPECT_FALSE(Translate(empty).done);

    FileTranslationRequest missing;
    missing.path = tree.Path("nothing-here");
    missing.name = true;
    EXPECT_FALSE(Translate(missing).done);

    FileTranslationRequest filesWithoutFileOption;
    filesWithoutFileOption.path = tree.Path("tam");
    filesWithoutFileOption.allFiles = true;
    EXPECT_FALSE(Translate(filesWithoutFileOption).done);
    EXPECT_FALSE(filesWithoutFileOption.allFiles) << "allFiles is cleared when no file option is set";

    FileTranslationRequest noFolderOption;
    noFolderOption.path = tree.Path("tam");
    noFolderOption.name = true;
    noFolderOption.entry = true;
    EXPECT_FALSE(Translate(noFolderOption).done);

    FileTranslationRequest badSlot;
    badSlot.path = tree.Path("tam/dom.txt");
    badSlot.name = true;
    badSlot.profileIndex = core::kProfileSlotCount;
    EXPECT_FALSE(Translate(badSlot).done);

    FileTranslationRequest badCodePage;
    badCodePage.path = tree.Path("tam/dom.txt");
    badCodePage.name = true;
    auto settings = TestSettings();
    settings.legacyCodePage = "NO-SUCH-CODE-PAGE";
    EXPECT_FALSE(Translate(badCodePage, settings).done);

    // A file with no file option: done, and nothing is touched.
    FileTranslationRequest fileWithoutOption;
    fileWithoutOption.path = tree.Path("tam/dom.txt");
    fileWithoutOption.allFiles = fileWithoutOption.allFolders = fileWithoutOption.selectedFolder = true;
    EXPECT_TRUE(Translate(fileWithoutOption).done);

    EXPECT_EQ(tree.Snapshot(), before);
}

TEST(TranslatePath, FolderOptionsInTheirCombinations) {
    struct Case {
        const char* label;
        bool selectedFolder, allFiles, allFolders, allSubFolders;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"selected folder only",
         true,
         false,
         false,
         false,
         {"там", "там/dom.txt", "там/mod", "там/mod/dam", "там/mod/dam/ad.txt", "там/mod/tot.txt"}},
        {"all files, no descent",
         false,
         true,
         false,
         false,
         {"tam", "tam/mod", "tam/mod/dam", "tam/mod/dam/ad.txt", "tam/mod/tot.txt", "tam/дом.txt"}},
        {"all folders without subfolders: immediate subfolders only",
         false,
         false,
         true,
         false,
         {"tam", "tam/dom.txt", "tam/мод", "tam/мод/dam", "tam/мод/dam/ad.txt", "tam/мод/tot.txt"}},
        {"all subfolders without all folders: files everywhere, no folder renamed",
         false,
         true,
         false,
         true,
         {"tam", "tam/mod", "tam/mod/dam", "tam/mod/dam/ад.txt", "tam/mod/тот.txt", "tam/дом.txt"}},
        {"all folders and subfolders, no files",
         false,
         false,
         true,
         true,
         {"tam", "tam/dom.txt", "tam/мод", "tam/мод/tot.txt", "tam/мод/дам", "tam/мод/дам/ad.txt"}},
        {"everything",
         true,
         true,
         true,
         true,
         {"там", "там/дом.txt", "там/мод", "там/мод/тот.txt", "там/мод/дам", "там/мод/дам/ад.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        MakeSampleTree(tree);
        FileTranslationRequest request;
        request.path = tree.Path("tam");
        request.name = true;
        request.selectedFolder = c.selectedFolder;
        request.allFiles = c.allFiles;
        request.allFolders = c.allFolders;
        request.allSubFolders = c.allSubFolders;
        const auto outcome = Translate(request);
        EXPECT_TRUE(outcome.done);
        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_EQ(Paths(tree), Sorted(c.expected));
    }
}

TEST(TranslatePath, SubfolderIsRenamedAfterItsContentsAndSelectedFolderLast) {
    TempTree tree;
    MakeSampleTree(tree);
    FileTranslationRequest request;
    request.path = tree.Path("tam");
    request.selectedFolder = request.allFiles = request.allFolders = request.allSubFolders = true;
    request.name = request.entry = true;
    const auto outcome = Translate(request);
    const auto lines = Describe(outcome.changes, tree.Root().string());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "rename tam -> там");
    // Every change below a folder comes before that folder's rename.
    for (std::size_t i = 0; i < outcome.changes.size(); ++i) {
        if (outcome.changes[i].kind != FileChangeKind::Rename)
            continue;
        const std::string prefix = outcome.changes[i].path + "/";
        for (std::size_t j = i + 1; j < outcome.changes.size(); ++j) {
            EXPECT_FALSE(outcome.changes[j].path.starts_with(prefix)) << lines[j] << " after " << lines[i];
        }
    }
    EXPECT_EQ(tree.Read("там/мод/дам/ад.txt"), "да");
    EXPECT_EQ(tree.Read("там/дом.txt"), "мама");
}

TEST(TranslatePath, SingleFileGetsOnlyTheStepsAsked) {
    TempTree tree;
    tree.Write("tam/dom.txt", "mama");
    FileTranslationRequest rename;
    rename.path = tree.Path("tam/dom.txt");
    rename.name = true;
    EXPECT_TRUE(Translate(rename).done);
    EXPECT_EQ(Paths(tree), (std::vector<std::string>{"tam", "tam/дом.txt"}));
    EXPECT_EQ(tree.Read("tam/дом.txt"), "mama");

    FileTranslationRequest content;
    content.path = tree.Path("tam/дом.txt");
    content.entry = true;
    EXPECT_TRUE(Translate(content).done);
    EXPECT_EQ(Paths(tree), (std::vector<std::string>{"tam", "tam/дом.txt"}));
    EXPECT_EQ(tree.Read("tam/дом.txt"), "мама");
}

TEST(TranslatePath, NewNamesKeepTheExtensionAndTakePrefixAndSuffix) {
    struct Case {
        std::string name, prefix, suffix;
        core::Direction direction;
        std::string expected;
    };
    const Case cases[] = {
        {"dom.txt", "x_", "_y", core::Direction::TopToBottom, "x_дом_y.txt"},
        {".mod", "", "", core::Direction::TopToBottom, ".мод"}, // a leading dot is no extension
        {"a.b.txt", "", "", core::Direction::TopToBottom, "а.b.txt"},
        {"mod.dom", "", "", core::Direction::TopToBottom, "мод.dom"},
        {"dom.", "", "", core::Direction::TopToBottom, "дом."},
        {"xyz.txt", "x_", "", core::Direction::TopToBottom, "x_xyz.txt"}, // the prefix alone is a new name
        {"дом.txt", "", "", core::Direction::BottomToTop, "dom.txt"},
        {"шум", "", "", core::Direction::BottomToTop, "shуm"}, // grows; "у" has no row
        // A name that is not UTF-8 is read and written in the legacy code page, prefix included.
        {"\xE4\xEE\xEC.txt", "п_", "", core::Direction::BottomToTop, "\xEF_dom.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.Write(c.name, "content");
        FileTranslationRequest request;
        request.path = tree.Path(c.name);
        request.name = true;
        request.prefix = c.prefix;
        request.suffix = c.suffix;
        request.direction = c.direction;
        const auto outcome = Translate(request);
        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_EQ(Paths(tree), std::vector<std::string>{c.expected});
        EXPECT_EQ(tree.Read(c.expected), "content");
    }
}

TEST(TranslatePath, UnsafeNewNamesAreNotApplied) {
    core::ProfileSet profiles;
    for (const auto& [top, bottom] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"q", u"/"}, {u"z", u"."}, {u"e", u""}, {u"n", u"n\u0000"}, {u"o", u"о"}}) {
        profiles.profiles[0].translation.push_back({top, bottom, core::kBothDirections});
    }
    auto settings = TestSettings();
    settings.profiles = &profiles;

    TempTree tree;
    for (const char* name : {"q.txt", "z", "zz", "e", "o"})
        tree.Write(std::string("f/") + name, name);
    FileTranslationRequest request;
    request.path = tree.Path("f");
    request.allFiles = request.name = true;
    const auto outcome = Translate(request, settings);
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.failures.size(), 4u);
    EXPECT_EQ(Paths(tree), (std::vector<std::string>{"f", "f/e", "f/q.txt", "f/z", "f/zz", "f/о"}));
    EXPECT_EQ(tree.Read("f/zz"), "zz");
}

TEST(TranslatePath, LegacyNameThatTheCodePageCannotHoldIsNotRenamed) {
    // Written as "?" the letters would be gone from the name for good.
    struct Case {
        std::string name, prefix;
    };
    const Case cases[] = {
        {"dom\xFF.txt", ""},   // "дом" has no CP1252 bytes
        {"xyz\xFF.txt", "п_"}, // nor has the prefix
    };
    auto settings = TestSettings();
    settings.legacyCodePage = "CP1252";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.Write(c.name, "content");
        FileTranslationRequest request;
        request.path = tree.Path(c.name);
        request.name = true;
        request.prefix = c.prefix;
        const auto outcome = Translate(request, settings);
        EXPECT_TRUE(outcome.changes.empty());
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_NE(outcome.failures[0].reason.find("CP1252"), std::string::npos) << outcome.failures[0].reason;
        EXPECT_EQ(Paths(tree), std::vector<std::string>{c.name});
    }
}

TEST(TranslatePath, NameClashNeverReplacesAnItem) {
    TempTree tree;
    tree.Write("f/dom.txt", "latin");
    tree.Write("f/дом.txt", "cyrillic");
    tree.Write("f/tot", "first");
    tree.Write("f/тot", "second"); // converts to the same name as "tot"
    tree.Write("f/mod.txt", "other");
    FileTranslationRequest request;
    request.path = tree.Path("f");
    request.allFiles = request.name = true;
    const auto outcome = Translate(request);
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.failures.size(), 2u);
    for (const auto& failure : outcome.failures)
        EXPECT_NE(failure.reason.find("already exists"), std::string::npos);
    EXPECT_EQ(tree.Read("f/dom.txt"), "latin");
    EXPECT_EQ(tree.Read("f/дом.txt"), "cyrillic");
    EXPECT_EQ(tree.Read("f/мод.txt"), "other");
    // One of the two took the name; the other kept its own.
    const std::set<std::string> contents = {tree.Read("f/тот"),
                                            tree.Exists("f/tot") ? tree.Read("f/tot") : tree.Read("f/тot")};
    EXPECT_EQ(contents, (std::set<std::string>{"first", "second"}));
    EXPECT_EQ(Paths(tree).size(), 6u);
}

TEST(TranslatePath, EachEntryIsProcessedOnce) {
    TempTree tree;
    for (int i = 0; i < 300; ++i)
        tree.Write("f/d" + std::to_string(i), "d");
    FileTranslationRequest request;
    request.path = tree.Path("f");
    request.allFiles = request.name = request.entry = true;
    request.prefix = "x_"; // a second pass would add a second prefix
    const auto outcome = Translate(request);
    EXPECT_EQ(outcome.changes.size(), 600u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(tree.Read("f/x_д" + std::to_string(i)), "д");
    EXPECT_EQ(Paths(tree).size(), 301u);
}

TEST(TranslatePath, LinksAreRenamedButNeverFollowedOrWrittenThrough) {
    TempTree tree;
    tree.Write("outside/dom.txt", "dom");
    tree.Write("outside/mod/tot.txt", "tot");
    tree.Write("tam/dom.txt", "dom");
    fs::create_symlink("../outside/dom.txt", tree.Root() / "tam/tad");
    fs::create_symlink("../outside/mod", tree.Root() / "tam/mod");
    ASSERT_EQ(::mkfifo(tree.Path("tam/dad").c_str(), 0600), 0); // opening it for its content would block
    FileTranslationRequest request;
    request.path = tree.Path("tam");
    request.allFiles = request.allFolders = request.allSubFolders = true;
    request.name = request.entry = request.mp3TagV1 = true;
    const auto outcome = Translate(request);
    EXPECT_TRUE(outcome.done);
    const auto snapshot = tree.Snapshot();
    EXPECT_EQ(snapshot.at("outside/dom.txt"), "dom");
    EXPECT_EQ(snapshot.at("outside/mod/tot.txt"), "tot");
    EXPECT_EQ(snapshot.at("tam/тад"), "-> ../outside/dom.txt");
    EXPECT_EQ(snapshot.at("tam/мод"), "-> ../outside/mod");
    EXPECT_EQ(snapshot.at("tam/дом.txt"), "дом");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(tree.Path("tam/дад"))));
    EXPECT_EQ(snapshot.size(), 9u);

    // A link named as the path itself is renamed, not followed.
    FileTranslationRequest link;
    link.path = tree.Path("tam/мод");
    link.entry = link.selectedFolder = link.allFiles = link.allSubFolders = true;
    link.direction = core::Direction::BottomToTop;
    link.name = true;
    Translate(link);
    EXPECT_EQ(tree.Snapshot().at("tam/mod"), "-> ../outside/mod");
    EXPECT_EQ(tree.Read("outside/mod/tot.txt"), "tot");
}

TEST(TranslatePath, DryRunChangesNothingAndListsWhatTheRunThenDoes) {
    TempTree tree;
    MakeSampleTree(tree);
    tree.Write("tam/дом", "clash target");
    tree.Write("tam/dom", "clashes");
    tree.Write("tam/a", "prefixed to dа");
    tree.Write("tam/dа", "prefixed to dда");
    tree.Write("tam/mod/same.txt", "xyz");
    tree.Write("tam/mod/song.mp3", std::string(200, 'x') + "TAGdom" + std::string(122, '\0'));
    FileTranslationRequest request;
    request.path = tree.Path("tam");
    request.selectedFolder = request.allFiles = request.allFolders = request.allSubFolders = true;
    request.name = request.entry = request.mp3TagV1 = true;
    request.prefix = "d";
    const auto before = tree.Snapshot();

    FileTranslationRequest dryRequest = request;
    const auto dry = Translate(dryRequest, TestSettings(), true);
    EXPECT_TRUE(dry.done);
    EXPECT_EQ(tree.Snapshot(), before);

    const auto real = Translate(request);
    const std::string root = tree.Root().string();
    EXPECT_EQ(Describe(dry.changes, root), Describe(real.changes, root));
    ASSERT_EQ(dry.failures.size(), real.failures.size());
    for (std::size_t i = 0; i < real.failures.size(); ++i)
        EXPECT_EQ(dry.failures[i].path, real.failures[i].path);
    // "dom" and "дом" both become "dдом"; "a" becomes "dа" only if "dа" moved away first.
    EXPECT_GE(real.failures.size(), 1u);
    EXPECT_NE(tree.Snapshot(), before);
}

TEST(TranslatePath, ReportsProgressAndStopsWhenCancelled) {
    TempTree tree;
    for (int i = 0; i < 10; ++i)
        tree.Write("f/d" + std::to_string(i), "d");
    FileTranslationRequest request;
    request.path = tree.Path("f");
    request.allFiles = request.name = true;

    std::vector<std::pair<std::size_t, std::size_t>> progress;
    std::size_t renames = 0;
    FileTranslationRun run;
    run.onProgress = [&](std::size_t done, std::size_t found) { progress.emplace_back(done, found); };
    run.onChange = [&](const FileChange&) { ++renames; };
    EXPECT_TRUE(TranslatePath(request, TestSettings(), run));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(std::size_t{11}, std::size_t{11}));
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i].first, progress[i - 1].first);
        EXPECT_LE(progress[i].first, progress[i].second);
    }
    EXPECT_EQ(renames, 10u);

    TempTree second;
    for (int i = 0; i < 10; ++i)
        second.Write("f/d" + std::to_string(i), "d");
    request.path = second.Path("f");
    renames = 0;
    run.onProgress = nullptr;
    run.isCancelled = [&] { return renames >= 3; };
    EXPECT_TRUE(TranslatePath(request, TestSettings(), run));
    EXPECT_EQ(renames, 3u);
    std::size_t untouched = 0;
    for (const auto& path : Paths(second))
        untouched += path.starts_with("f/d") ? 1u : 0u;
    EXPECT_EQ(untouched, 7u);
}

// Runs `request` where file permissions bind: as ourselves, or, for root (to whom every file is
// writable), in a child process that gives up root for "nobody" and owns the tree. Returns the
// number of failures reported.
std::size_t TranslateWithoutPrivileges(const TempTree& tree, FileTranslationRequest request, bool dryRun) {
    if (::geteuid() != 0)
        return Translate(request, TestSettings(), dryRun).failures.size();
    constexpr uid_t kNobody = 65534;
    for (const auto& entry : fs::recursive_directory_iterator(tree.Root())) {
        EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    }
    EXPECT_EQ(::chown(tree.Root().c_str(), kNobody, kNobody), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(255);
        ::_exit(static_cast<int>(Translate(request, TestSettings(), dryRun).failures.size()));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 255) << "cannot become nobody";
    return static_cast<std::size_t>(WEXITSTATUS(status));
}

TEST(TranslatePath, WhatCannotBeWrittenIsSkippedAndReported) {
    TempTree tree;
    tree.Write("f/readonly/dom.txt", "dom");   // content kept, name still converted
    tree.Write("f/locked/dom.txt", "dom");     // a folder that cannot be entered
    tree.Write("f/unwritable/dom.txt", "dom"); // no temporary file, no rename possible
    tree.Write("f/free/dom.txt", "dom");
    ::chmod(tree.Path("f/readonly/dom.txt").c_str(), 0444);
    ::chmod(tree.Path("f/locked").c_str(), 0);
    ::chmod(tree.Path("f/unwritable/dom.txt").c_str(), 0666);
    ::chmod(tree.Path("f/unwritable").c_str(), 0555);
    FileTranslationRequest request;
    request.path = tree.Path("f");
    request.allFiles = request.allSubFolders = true;
    request.name = request.entry = true;
    const auto before = tree.Snapshot();
    EXPECT_EQ(TranslateWithoutPrivileges(tree, request, true), 4u) << "a dry run meets the same failures";
    EXPECT_EQ(tree.Snapshot(), before);
    EXPECT_EQ(TranslateWithoutPrivileges(tree, request, false), 4u);
    ::chmod(tree.Path("f/locked").c_str(), 0755);
    ::chmod(tree.Path("f/unwritable").c_str(), 0755);
    EXPECT_EQ(tree.Read("f/readonly/дом.txt"), "dom");
    EXPECT_EQ(tree.Read("f/locked/dom.txt"), "dom");
    EXPECT_EQ(tree.Read("f/unwritable/dom.txt"), "dom");
    EXPECT_EQ(tree.Read("f/free/дом.txt"), "дом");
    EXPECT_EQ(Paths(tree).size(), 9u) << "no temporary file is left behind";
}

} // namespace
} // namespace zelvano::files

namespace zelvano::files {
namespace {

// A chain of `depth` folders named "0" under `root`, made and taken apart through
// descriptors, as no path reaches that deep.
void MakeDeepChain(const std::string& root, int depth, const std::string& fileName, const std::string& content) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth; ++level) {
        ::mkdirat(fd, "0", 0755);
        const int sub = ::openat(fd, "0", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = sub;
    }
    const int file = ::openat(fd, fileName.c_str(), O_WRONLY | O_CREAT, 0644);
    EXPECT_EQ(::write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(file);
    ::close(fd);
}

// The names in the deepest folder of the chain, with their contents.
std::map<std::string, std::string> DeepestFolder(const std::string& root) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int sub; (sub = ::openat(fd, "0", O_RDONLY | O_DIRECTORY)) >= 0;) {
        ::close(fd);
        fd = sub;
    }
    std::map<std::string, std::string> items;
    DIR* dir = ::fdopendir(fd);
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        const int file = ::openat(::dirfd(dir), d->d_name, O_RDONLY);
        char buffer[256];
        const ssize_t n = ::read(file, buffer, sizeof buffer);
        ::close(file);
        items[name] = std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    }
    ::closedir(dir);
    return items;
}

void RemoveDeepChain(const std::string& root) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int sub; (sub = ::openat(fd, "0", O_RDONLY | O_DIRECTORY)) >= 0;) {
        ::close(fd);
        fd = sub;
    }
    // Upwards through "..": each folder is empty once the one below it is gone.
    for (;;) {
        DIR* dir = ::fdopendir(::dup(fd));
        std::vector<std::string> files;
        while (const dirent* d = ::readdir(dir)) {
            if (d->d_type == DT_REG)
                files.push_back(d->d_name);
        }
        ::closedir(dir);
        for (const auto& name : files)
            ::unlinkat(fd, name.c_str(), 0);
        const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = parent;
        if (::unlinkat(fd, "0", AT_REMOVEDIR) != 0)
            break;
    }
    ::close(fd);
    fs::remove_all(root);
}

// The walk used to recurse, one call and one open folder per level: a deep enough tree
// overflowed the stack, and with the usual 1,024 descriptors it stopped with "Too many open
// files" at that depth.
TEST(TranslatePath, AVeryDeepTreeIsWalkedWithBoundedDescriptors) {
    // In memory where there is a tmpfs: removing 30,000 folders one by one from a disk that
    // discards freed blocks takes minutes.
    std::string root = "/dev/shm/zelvano-deep-XXXXXX";
    if (::access("/dev/shm", W_OK) != 0 || ::mkdtemp(root.data()) == nullptr) {
        root = (fs::temp_directory_path() / "zelvano-deep-XXXXXX").string();
        ASSERT_NE(::mkdtemp(root.data()), nullptr);
    }
    MakeDeepChain(root, 30000, "dom", "dom");

    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit few = saved;
    few.rlim_cur = 128; // far fewer than the levels
    ::setrlimit(RLIMIT_NOFILE, &few);
    FileTranslationRequest request;
    request.path = root;
    request.allFiles = request.allFolders = request.allSubFolders = true;
    request.entry = request.name = true;
    const auto outcome = Translate(request);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(outcome.done);
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().reason;
    ASSERT_EQ(outcome.changes.size(), 2u);
    EXPECT_EQ(outcome.changes[0].kind, FileChangeKind::ContentRewrite);
    EXPECT_EQ(std::count(outcome.changes[0].path.begin(), outcome.changes[0].path.end(), '/'),
              std::count(root.begin(), root.end(), '/') + 30001);
    EXPECT_EQ(DeepestFolder(root), (std::map<std::string, std::string>{{"дом", "дом"}}));
    RemoveDeepChain(root);
}

// A folder that cannot be entered is reported, and the walk goes on around it.
TEST(TranslatePath, WhatCannotBeReachedIsReported) {
    TempTree tree;
    tree.Write("f/a/dom.txt", "dom");
    tree.Write("f/b/dom.txt", "dom");
    ::mkfifo(tree.Path("f/a/pipe").c_str(), 0644); // never opened as a folder or a file
    FileTranslationRequest request;
    request.path = tree.Path("f");
    request.allFiles = request.allSubFolders = true;
    request.entry = true;
    // "a" replaced by a file after the listing: it cannot be entered any more.
    bool replaced = false;
    FileTranslationRun run;
    std::vector<FileFailure> failures;
    run.onFailure = [&](const FileFailure& f) { failures.push_back(f); };
    run.onProgress = [&](std::size_t, std::size_t) {
        if (!replaced) {
            replaced = true;
            fs::remove_all(tree.Path("f/a"));
            tree.Write("f/a", "now a file");
        }
    };
    FileTranslationSettings settings = TestSettings();
    EXPECT_TRUE(TranslatePath(request, settings, run));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, tree.Path("f/a"));
    EXPECT_NE(failures[0].reason.find("cannot enter the folder"), std::string::npos);
    EXPECT_EQ(tree.Read("f/b/dom.txt"), "дом");
}

} // namespace
} // namespace zelvano::files

namespace zelvano::files {
namespace {

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// An unchanged file used to be copied whole to a temporary file before the comparison said
// it was unchanged: seconds for a large file, and "No space left" on a full disk.
TEST(TranslatePath, AFileWithNothingToConvertIsNeverCopied) {
    TempTree tree;
    std::string digits;
    for (int i = 0; i < 200000; ++i)
        digits += "123 ";
    tree.Write("f/same.txt", digits);
    tree.Write("f/sparse.txt", "42 ");
    ASSERT_EQ(::truncate(tree.Path("f/sparse.txt").c_str(), off_t{1} << 30), 0); // 1 GiB, a hole after the text
    const ino_t same = InodeOf(tree.Path("f/same.txt"));
    const ino_t sparse = InodeOf(tree.Path("f/sparse.txt"));

    FileTranslationRequest request;
    request.path = tree.Path("f");
    request.allFiles = request.entry = true;
    // No file may grow past 64 KiB, as on a nearly full disk.
    const auto outcome = [&] {
        const zelvano::testing::FileSizeLimit limit(65536);
        return Translate(request);
    }();

    // The hole reads as NUL bytes: not text, and found so at its first byte.
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].path, tree.Path("f/sparse.txt"));
    EXPECT_EQ(outcome.failures[0].reason, "not a text file: a NUL byte at offset 3");
    EXPECT_TRUE(outcome.changes.empty());
    EXPECT_EQ(InodeOf(tree.Path("f/same.txt")), same);
    EXPECT_EQ(InodeOf(tree.Path("f/sparse.txt")), sparse);
    EXPECT_EQ(std::distance(fs::directory_iterator(tree.Path("f")), fs::directory_iterator()), 2)
        << "no temporary file";
}

} // namespace
} // namespace zelvano::files

namespace zelvano::files {
namespace {

// Run by the super-user, whose open for writing always succeeds, a read-only file used to be
// converted (content and tag).
TEST(TranslatePath, AReadOnlyFileIsSkippedWhoeverRuns) {
    TempTree tree;
    tree.Write("f/dom.txt", "dom");
    std::string mp3(200, 'x');
    std::string tag(128, '\0');
    tag.replace(0, 6, "TAGdom");
    tree.Write("f/song.mp3", mp3 + tag);
    tree.Write("f/free.txt", "dom");
    ::chmod(tree.Path("f/dom.txt").c_str(), 0444);
    ::chmod(tree.Path("f/song.mp3").c_str(), 0444);
    FileTranslationRequest request;
    request.path = tree.Path("f");
    request.allFiles = request.entry = request.mp3TagV1 = true;
    const auto outcome = Translate(request);
    EXPECT_EQ(tree.Read("f/dom.txt"), "dom");
    EXPECT_EQ(tree.Read("f/song.mp3"), mp3 + tag);
    EXPECT_EQ(tree.Read("f/free.txt"), "дом");
    ASSERT_EQ(outcome.failures.size(), 2u);
    for (const auto& failure : outcome.failures)
        EXPECT_NE(failure.reason.find("read-only"), std::string::npos) << failure.path;
}

} // namespace
} // namespace zelvano::files

namespace zelvano::files {
namespace {

// A temporary file left by a killed run used to be renamed and converted by the next run as
// if it were the user's.
TEST(TranslatePath, TemporaryFilesOfThisProgramAreNeverItemsAndStaleOnesGo) {
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = ".zelvano-" + std::to_string(gone) + "-3.tmp";
    const std::string live = ".zelvano-" + std::to_string(::getpid()) + "-900.tmp";
    TempTree tree;
    tree.Write("f/" + stale, "dom half");
    tree.Write("f/" + live, "dom");
    tree.Write("f/.zelvano-notes.tmp", "dom"); // not the pattern: the user's own file
    tree.Write("f/dom.txt", "dom");
    FileTranslationRequest request;
    request.path = tree.Path("f");
    request.allFiles = request.entry = request.name = true;
    Translate(request, TestSettings(), true);
    EXPECT_TRUE(tree.Exists("f/" + stale)) << "a dry run changes nothing";
    const auto outcome = Translate(request);
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().path << ": " << outcome.failures.front().reason;
    EXPECT_FALSE(tree.Exists("f/" + stale));
    EXPECT_EQ(tree.Read("f/" + live), "dom");
    EXPECT_EQ(tree.Read("f/дом.txt"), "дом");
    EXPECT_EQ(Paths(tree).size(), 4u);
}

} // namespace
} // namespace zelvano::files

namespace zelvano::files {
namespace {

// A link to a folder used to be renamed only as a file (--all-files --name), never with the
// folders; a PATH that is a link to nothing said "Done".
TEST(TranslatePath, ALinkToAFolderIsRenamedWithTheFoldersAndADanglingPathFails) {
    TempTree tree;
    tree.MakeFolder("f/sub");
    tree.Write("f/file.txt", "x");
    fs::create_symlink("sub", tree.Path("f/dom"));
    fs::create_symlink("file.txt", tree.Path("f/tot"));
    FileTranslationRequest folders;
    folders.path = tree.Path("f");
    folders.allFolders = true;
    Translate(folders);
    EXPECT_EQ(Sorted(Paths(tree)), Sorted({"f", "f/file.txt", "f/sub", "f/дом", "f/tot"}));
    FileTranslationRequest files;
    files.path = tree.Path("f");
    files.allFiles = files.name = true;
    Translate(files);
    EXPECT_EQ(Sorted(Paths(tree)), Sorted({"f", "f/file.txt", "f/sub", "f/дом", "f/тот"}));
    EXPECT_EQ(fs::read_symlink(tree.Path("f/дом")), "sub");

    fs::create_symlink("nowhere", tree.Path("dangling"));
    FileTranslationRequest dangling;
    dangling.path = tree.Path("dangling");
    dangling.name = true;
    EXPECT_FALSE(Translate(dangling).done);
}

// "." as the selected folder used to be refused as a path that cannot be renamed.
TEST(TranslatePath, TheSelectedFolderByARelativePath) {
    TempTree tree;
    tree.MakeFolder("tam/dom");
    const fs::path cwd = fs::current_path();
    fs::current_path(tree.Path("tam/dom"));
    FileTranslationRequest request;
    request.path = "..";
    request.selectedFolder = true;
    const auto outcome = Translate(request);
    fs::current_path(cwd);
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().reason;
    EXPECT_EQ(Sorted(Paths(tree)), Sorted({"там", "там/dom"}));
}

} // namespace
} // namespace zelvano::files
