// SPDX-License-Identifier: GPL-3.0-or-later
// The undo journal: trees translated and then undone come back byte for byte; an undo
// that meets an item changed since the run changes nothing.

#include "file_size_limit.h"
#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/files/undo_journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvano::files::testing {
namespace {

namespace fs = std::filesystem;

// An ID3v2.3 tag with one Latin-1 title frame, some padding, and audio after it.
std::string Id3v2File(std::string_view title, std::string_view audio) {
    std::string frame = "TIT2";
    const std::size_t body = title.size() + 1;
    frame += {'\0', '\0', static_cast<char>(body >> 8), static_cast<char>(body & 0xFF), '\0', '\0', '\0'};
    frame += title;
    const std::size_t size = frame.size() + 32;
    std::string tag = "ID3";
    tag += {'\3', '\0', '\0', '\0', '\0', static_cast<char>(size >> 7), static_cast<char>(size & 0x7F)};
    return tag + frame + std::string(32, '\0') + std::string(audio);
}

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

struct TreeCase {
    const char* name;
    std::function<void(const TempTree&)> make;
    std::function<void(FileTranslationRequest&)> options;
};

class UndoTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(UndoTest, TranslatedThenUndoneIsByteIdentical) {
    TempTree tree;
    TempTree state;
    const fs::path root = tree.Root() / "music";
    const fs::path pristine = tree.Root() / "pristine";
    GetParam().make(tree);
    ASSERT_EQ(Shell("cp -a '" + root.string() + "' '" + pristine.string() + "'"), 0);
    const auto before = tree.Snapshot();

    FileTranslationRequest request;
    request.path = root.string();
    GetParam().options(request);
    UndoJournal journal(state.Root() / "undo");
    const Outcome run = JournaledRun(request, journal);
    ASSERT_TRUE(run.done);
    EXPECT_TRUE(run.failures.empty());
    ASSERT_FALSE(run.changes.empty());
    EXPECT_NE(tree.Snapshot(), before);
    const auto summary = journal.Describe();
    EXPECT_TRUE(summary.exists);
    EXPECT_EQ(summary.changes, run.changes.size());
    EXPECT_EQ(fs::status(state.Root() / "undo").permissions() & fs::perms::all, fs::perms::owner_all);

    const auto outcome = journal.Undo();
    EXPECT_TRUE(outcome.undone);
    EXPECT_TRUE(outcome.problems.empty()) << outcome.problems.front();
    EXPECT_EQ(outcome.restored, run.changes.size());
    EXPECT_EQ(tree.Snapshot(), before);
    EXPECT_EQ(Shell("diff -r '" + pristine.string() + "' '" + root.string() + "' >/dev/null"), 0);
    EXPECT_FALSE(journal.Describe().exists) << "a complete undo drops the journal";
    EXPECT_FALSE(journal.Undo().undone) << "nothing left to undo";
}

std::vector<TreeCase> Trees() {
    return {
        TreeCase{"RenamesOnly",
                 [](const TempTree& tree) {
                     tree.Write("music/dom.txt", "dom");
                     tree.Write("music/mat/shtat/tom.txt", "tom");
                     tree.MakeFolder("music/mat/dom");
                 },
                 [](FileTranslationRequest& request) {
                     request.allFiles = request.allFolders = request.allSubFolders = request.selectedFolder =
                         request.name = true;
                 }},
        TreeCase{"Contents",
                 [](const TempTree& tree) {
                     tree.Write("music/a.txt", "mat dom\nshtat");
                     tree.Write("music/b.txt", Utf16Le(u"dom tom"));
                     tree.Write("music/c.txt", "\xE4\xEE\xEC mat"); // CP1251 bytes
                     tree.Write("music/same.txt", "xyz");
                 },
                 [](FileTranslationRequest& request) { request.allFiles = request.entry = true; }},
        TreeCase{"ContentsAndNamesInRenamedSubfolders",
                 [](const TempTree& tree) {
                     tree.Write("music/mat/dom/tom.txt", "tom tom");
                     tree.Write("music/mat/shtat.txt", "shtat");
                 },
                 [](FileTranslationRequest& request) {
                     request.allFiles = request.allFolders = request.allSubFolders = request.name = request.entry =
                         true;
                 }},
        TreeCase{"Id3v1Tags",
                 [](const TempTree& tree) {
                     tree.Write("music/one.mp3", Id3v1File(std::string(3000, '\x55'), "dom"));
                     tree.Write("music/two.mp3", Id3v1File("audio", "mat tom"));
                 },
                 [](FileTranslationRequest& request) { request.allFiles = request.mp3TagV1 = request.name = true; }},
        TreeCase{
            "Id3v2AndId3v1Tags",
            [](const TempTree& tree) {
                tree.Write("music/one.mp3", Id3v2File("dom", Id3v1File(std::string(2000, '\x55'), "tom")));
                tree.Write("music/two.mp3", Id3v2File("mat", "audio"));
                tree.Write("music/three.mp3", Id3v2File("xyz", Id3v1File("audio", "shtat")));
            },
            [](FileTranslationRequest& request) { request.allFiles = request.mp3TagV1 = request.mp3TagV2 = true; }}};
}

std::string CaseName(const ::testing::TestParamInfo<TreeCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Trees, UndoTest, ::testing::ValuesIn(Trees()), CaseName);

TEST(UndoRefusal, AnItemChangedSinceTheRunChangesNothing) {
    struct Change {
        const char* what;
        std::function<void(const TempTree&)> apply;
    };
    const Change changes[] = {
        {"content rewritten again", [](const TempTree& t) { t.Write("music/мат/дом.txt", "другое"); }},
        {"renamed item moved away",
         [](const TempTree& t) { fs::rename(t.Root() / "music/мат", t.Root() / "music/elsewhere"); }},
        {"old name taken", [](const TempTree& t) { t.Write("music/tom", "new"); }},
        // Rewritten and then renamed by the run: one item, named once.
        {"rewritten and renamed file removed", [](const TempTree& t) { fs::remove(t.Root() / "music/мат/дом.txt"); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        TempTree tree;
        TempTree state;
        tree.Write("music/mat/dom.txt", "dom");
        tree.Write("music/tom/a.txt", "a");
        FileTranslationRequest request;
        request.path = tree.Path("music");
        request.allFiles = request.allFolders = request.allSubFolders = request.name = request.entry = true;
        UndoJournal journal(state.Root() / "undo");
        ASSERT_TRUE(JournaledRun(request, journal).done);
        change.apply(tree);
        const auto after = tree.Snapshot();
        const auto outcome = journal.Undo();
        EXPECT_FALSE(outcome.undone);
        EXPECT_FALSE(outcome.problems.empty());
        std::set<std::string> paths;
        for (const std::string& problem : outcome.problems)
            EXPECT_TRUE(paths.insert(problem.substr(0, problem.find(": "))).second) << "named twice: " << problem;
        EXPECT_EQ(tree.Snapshot(), after) << "nothing may change";
        EXPECT_TRUE(journal.Describe().exists) << "the journal stays for a later try";
    }
}

// The journal lives in the user's state folder, found as the program's other folders are:
// without HOME it is a relative path like them, never one below the root.
TEST(UndoJournalTest, TheDefaultFolderIsInTheStateFolder) {
    struct Case {
        const char* state; // XDG_STATE_HOME; null: unset
        const char* home;  // null: unset
        const char* expected;
    };
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const std::string state = savedState != nullptr ? savedState : "";
    for (const Case c : {Case{"/s", "/home/u", "/s/zelvano/undo"},
                         Case{nullptr, "/home/u", "/home/u/.local/state/zelvano/undo"},
                         Case{"s", "/home/u", "/home/u/.local/state/zelvano/undo"},
                         Case{nullptr, nullptr, ".local/state/zelvano/undo"},
                         Case{nullptr, "", ".local/state/zelvano/undo"}}) {
        SCOPED_TRACE(c.expected);
        c.state != nullptr ? ::setenv("XDG_STATE_HOME", c.state, 1) : ::unsetenv("XDG_STATE_HOME");
        c.home != nullptr ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(UndoJournal::DefaultFolder(), fs::path(c.expected));
    }
    savedHome != nullptr ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
    savedState != nullptr ? ::setenv("XDG_STATE_HOME", state.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
}

TEST(UndoJournalTest, AJournalInsideTheTreeIsNeverTranslated) {
    TempTree tree;
    tree.Write("dom.txt", "tom");
    UndoJournal journal(tree.Root() / "state" / "undo");
    ASSERT_FALSE(journal.Begin());
    journal.End();
    FileTranslationRequest request;
    request.path = tree.Root().string();
    request.allFiles = request.allFolders = request.allSubFolders = request.name = request.entry = true;
    const Outcome run = JournaledRun(request, journal);
    ASSERT_TRUE(run.done);
    EXPECT_FALSE(run.failures.empty()) << "the journal's own items are listed as left alone";
    EXPECT_TRUE(tree.Exists("state/undo")) << "the folders holding the journal keep their names";
    EXPECT_TRUE(tree.Exists("дом.txt"));
    EXPECT_TRUE(journal.Undo().undone);
    EXPECT_EQ(tree.Read("dom.txt"), "tom");
}

TEST(UndoJournalTest, OnlyTheLastRunIsKept) {
    TempTree tree;
    TempTree state;
    tree.Write("dom.txt", "mat");
    UndoJournal journal(state.Root() / "undo");
    FileTranslationRequest request;
    request.path = tree.Path("dom.txt");
    request.entry = true;
    ASSERT_TRUE(JournaledRun(request, journal).done);
    request.path = tree.Path("dom.txt");
    request.entry = false;
    request.name = true;
    ASSERT_TRUE(JournaledRun(request, journal).done);
    ASSERT_EQ(journal.Describe().changes, 1u);
    // A run that changes nothing (here refused) keeps the last run's journal.
    request.path = tree.Path("missing");
    EXPECT_FALSE(JournaledRun(request, journal).done);
    ASSERT_EQ(journal.Describe().changes, 1u);
    ASSERT_TRUE(journal.Undo().undone);
    EXPECT_EQ(tree.Read("dom.txt"), "мат") << "the content change of the first run stays";
}

// A change listed in the journal that then cannot be made is struck off: Undo puts the rest
// back instead of refusing over an item that never changed.
TEST(UndoJournalTest, AChangeThatFailsAfterItWasListedIsStruckOff) {
    TempTree tree;
    TempTree state;
    tree.Write("music/dom.txt", "one");
    tree.Write("music/дом.txt", "two"); // takes the new name of dom.txt
    tree.Write("music/mat.txt", "three");
    const auto before = tree.Snapshot();
    FileTranslationRequest request;
    request.path = tree.Path("music");
    request.allFiles = request.name = true;
    UndoJournal journal(state.Root() / "undo");
    const Outcome run = JournaledRun(request, journal);
    ASSERT_EQ(run.failures.size(), 1u);
    ASSERT_EQ(run.changes.size(), 1u);
    EXPECT_EQ(journal.Describe().changes, 1u);
    EXPECT_EQ(UndoJournal(state.Root() / "undo").Describe().changes, 1u) << "read back from the list";
    const auto outcome = journal.Undo();
    EXPECT_TRUE(outcome.undone);
    EXPECT_EQ(outcome.restored, 1u);
    EXPECT_EQ(tree.Snapshot(), before);
}

// An undo that stops partway on a full disk, where the list cannot be written anew: the
// changes put back are still struck off, and the next undo puts back the rest.
TEST(UndoJournalTest, AnUndoStoppedByAFullDiskLeavesTheRestToUndo) {
    TempTree tree;
    TempTree state;
    const fs::path folder = state.Root() / "undo";
    fs::create_directories(folder);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    struct Unmount {
        fs::path folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{folder};
    // The tag, written back in place, lies past the size limit the undo runs under.
    tree.Write("music/dom.mp3", Id3v1File(std::string(3 << 20, '\0'), "dom"));
    tree.Write("music/mat.txt", "dom");
    const auto before = tree.Snapshot();
    FileTranslationRequest request;
    request.path = tree.Path("music");
    request.allFiles = request.name = request.mp3TagV1 = true;
    UndoJournal journal(folder);
    const Outcome run = JournaledRun(request, journal);
    ASSERT_EQ(run.changes.size(), 3u);
    {
        std::ofstream filler(folder / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 128 && filler.write(block.data(), static_cast<std::streamsize>(block.size())); ++i) {
        }
    }

    const auto stopped = [&] {
        const zelvano::testing::FileSizeLimit limit(1 << 20);
        return journal.Undo();
    }();
    EXPECT_FALSE(stopped.undone);
    EXPECT_GE(stopped.restored, 1u) << "the rename after the tag's change goes back first";

    fs::remove(folder / "filler");
    const auto rest = journal.Undo();
    EXPECT_TRUE(rest.undone) << (rest.problems.empty() ? "" : rest.problems[0]);
    EXPECT_EQ(tree.Snapshot(), before);
}

// Only a run that died may have listed a change it never made; after a run that ended in
// order, an item found as it was before its change was changed since, and Undo refuses.
TEST(UndoJournalTest, AfterACompleteRunAChangePutBackByHandIsAChangeSince) {
    TempTree tree;
    TempTree state;
    tree.Write("dom.txt", "x");
    FileTranslationRequest request;
    request.path = tree.Path("dom.txt");
    request.name = true;
    UndoJournal journal(state.Root() / "undo");
    ASSERT_EQ(JournaledRun(request, journal).changes.size(), 1u);
    fs::rename(tree.Root() / "дом.txt", tree.Root() / "dom.txt");
    const auto outcome = journal.Undo();
    EXPECT_FALSE(outcome.undone);
    EXPECT_FALSE(outcome.problems.empty());
}

// A run that dies anywhere leaves a journal that undoes exactly what it did. A child process
// runs the translation and ends at once, as a crash would, just after listing its k-th change
// or just after making it.
TEST(UndoJournalTest, ARunThatDiesAnywhereIsUndoneExactly) {
    const auto makeTree = [](const TempTree& tree) {
        tree.Write("music/mat/dom.txt", "tom");
        tree.Write("music/shtat.txt", "dom mat");
        tree.Write("music/one.mp3", Id3v1File("audio", "dom"));
        tree.Write("music/two.mp3", Id3v2File("mat", Id3v1File("audio", "tom")));
    };
    const auto request = [](const TempTree& tree) {
        FileTranslationRequest r;
        r.path = tree.Path("music");
        r.allFiles = r.allFolders = r.allSubFolders = r.name = r.entry = r.mp3TagV1 = r.mp3TagV2 = true;
        return r;
    };
    std::size_t total = 0;
    {
        TempTree tree;
        TempTree state;
        makeTree(tree);
        UndoJournal journal(state.Root() / "undo");
        const Outcome run = JournaledRun(request(tree), journal);
        ASSERT_TRUE(run.failures.empty());
        total = run.changes.size();
        ASSERT_GE(total, 8u) << "renames, contents, a tag in place and one through a new file";
    }
    for (std::size_t k = 0; k < total; ++k) {
        for (const bool afterTheChange : {false, true}) {
            SCOPED_TRACE(std::to_string(k) + (afterTheChange ? " made" : " listed"));
            TempTree tree;
            TempTree state;
            makeTree(tree);
            const auto before = tree.Snapshot();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                UndoJournal journal(state.Root() / "undo");
                if (journal.Begin())
                    ::_exit(2);
                std::size_t listed = 0;
                std::size_t made = 0;
                FileTranslationRun run;
                run.beforeChange = [&](const FileChange& change, ChangeSite& site) {
                    auto refused = journal.BeforeChange(change, site);
                    if (!afterTheChange && listed++ == k)
                        ::_exit(0);
                    return refused;
                };
                run.onChange = [&](const FileChange& change) {
                    if (afterTheChange && made++ == k)
                        ::_exit(0);
                    journal.AfterChange(change);
                };
                FileTranslationRequest r = request(tree);
                TranslatePath(r, TestSettings(), run);
                ::_exit(3);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            if (afterTheChange || k > 0) {
                ASSERT_NE(tree.Snapshot(), before);
            }
            const auto outcome = UndoJournal(state.Root() / "undo").Undo();
            EXPECT_TRUE(outcome.problems.empty()) << outcome.problems.front();
            EXPECT_EQ(outcome.restored, afterTheChange ? k + 1 : k);
            EXPECT_EQ(tree.Snapshot(), before);
        }
    }
}

} // namespace
} // namespace zelvano::files::testing
