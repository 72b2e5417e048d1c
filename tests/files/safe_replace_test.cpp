// SPDX-License-Identifier: GPL-3.0-or-later
// The fallbacks of renaming without replacement and of temporary files, which the usual
// file systems never reach on their own.
#include "safe_replace.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zelvano::files {
namespace {

using testing::TempTree;

TEST(RenameNoReplace, EveryMethodRefusesATakenNameAndRenamesOtherwise) {
    for (const RenameMethod method :
         {RenameMethod::NoReplaceFlag, RenameMethod::HardLink, RenameMethod::CheckThenRename}) {
        SCOPED_TRACE(static_cast<int>(method));
        TempTree tree;
        tree.Write("a", "A");
        tree.Write("b", "B");
        tree.MakeFolder("d/inside");
        tree.MakeFolder("e");
        platform::UniqueFd dir(::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY));
        EXPECT_EQ(RenameNoReplace(dir.Get(), "a", "b", false, method), EEXIST);
        EXPECT_EQ(RenameNoReplace(dir.Get(), "d", "e", true, method), EEXIST);
        EXPECT_EQ(RenameNoReplace(dir.Get(), "a", "c", false, method), 0);
        EXPECT_EQ(RenameNoReplace(dir.Get(), "d", "f", true, method), 0);
        EXPECT_EQ(RenameNoReplace(dir.Get(), "missing", "g", false, method), ENOENT);
        const std::map<std::string, std::string> expected = {
            {"b", "B"}, {"c", "A"}, {"e", "/"}, {"f", "/"}, {"f/inside", "/"}};
        EXPECT_EQ(tree.Snapshot(), expected);
    }
}

TEST(ReplacementFile, NamedTemporaryFileReplacesTheOriginalOrDisappears) {
    TempTree tree;
    tree.Write("file", "old");
    platform::UniqueFd dir(::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY));
    struct stat st {};
    ASSERT_EQ(::stat(tree.Path("file").c_str(), &st), 0);
    platform::UniqueFd original(::open(tree.Path("file").c_str(), O_RDONLY));
    {
        std::string error;
        auto abandoned = ReplacementFile::Create(dir.Get(), error, false);
        ASSERT_TRUE(abandoned) << error;
        ASSERT_EQ(::write(abandoned->Fd(), "half", 4), 4);
        EXPECT_EQ(tree.Snapshot().size(), 2u) << "the named temporary file is in the folder while it is written";
    }
    EXPECT_EQ(tree.Snapshot(), (std::map<std::string, std::string>{{"file", "old"}}));

    std::string error;
    auto replacement = ReplacementFile::Create(dir.Get(), error, false);
    ASSERT_TRUE(replacement) << error;
    ASSERT_EQ(::write(replacement->Fd(), "new", 3), 3);
    ASSERT_TRUE(replacement->Replace("file", original.Get(), st, false, error)) << error;
    EXPECT_EQ(tree.Snapshot(), (std::map<std::string, std::string>{{"file", "new"}}));
}

// A save by another program between the read and the swap used to be overwritten by the
// converted content of the file as it was before that save.
TEST(ReplacementFile, AFileSavedByAnotherProgramDuringTheConversionIsKept) {
    enum class Change { ReplacedByRename, WrittenInPlace, Removed };
    for (const SwapMethod method : {SwapMethod::Exchange, SwapMethod::CheckThenRename}) {
        for (const Change change : {Change::ReplacedByRename, Change::WrittenInPlace, Change::Removed}) {
            SCOPED_TRACE(static_cast<int>(method) * 10 + static_cast<int>(change));
            TempTree tree;
            tree.Write("file", "old");
            platform::UniqueFd dir(::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY));
            platform::UniqueFd original(::open(tree.Path("file").c_str(), O_RDWR));
            struct stat st {};
            ASSERT_EQ(::fstat(original.Get(), &st), 0);
            std::string error;
            auto replacement = ReplacementFile::Create(dir.Get(), error);
            ASSERT_TRUE(replacement) << error;
            ASSERT_EQ(::write(replacement->Fd(), "converted", 9), 9);

            std::map<std::string, std::string> expected;
            switch (change) {
            case Change::ReplacedByRename: // as an editor saves
                tree.Write("file.saved", "editor's");
                ASSERT_EQ(::rename(tree.Path("file.saved").c_str(), tree.Path("file").c_str()), 0);
                expected = {{"file", "editor's"}};
                break;
            case Change::WrittenInPlace: {
                const timespec later[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec + 1, 0}};
                ASSERT_EQ(::pwrite(original.Get(), "new", 3, 0), 3);
                ASSERT_EQ(::futimens(original.Get(), later), 0); // however coarse the clock
                expected = {{"file", "new"}};
                break;
            }
            case Change::Removed:
                ASSERT_EQ(::unlink(tree.Path("file").c_str()), 0);
                break;
            }
            EXPECT_FALSE(replacement->Replace("file", original.Get(), st, false, error, method));
            EXPECT_NE(error.find("another program changed the file"), std::string::npos) << error;
            replacement.reset();
            EXPECT_EQ(tree.Snapshot(), expected);
        }
    }
    // Unchanged: replaced either way.
    for (const SwapMethod method : {SwapMethod::Exchange, SwapMethod::CheckThenRename}) {
        TempTree tree;
        tree.Write("file", "old");
        platform::UniqueFd dir(::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY));
        platform::UniqueFd original(::open(tree.Path("file").c_str(), O_RDONLY));
        struct stat st {};
        ASSERT_EQ(::fstat(original.Get(), &st), 0);
        std::string error;
        auto replacement = ReplacementFile::Create(dir.Get(), error);
        ASSERT_TRUE(replacement) << error;
        ASSERT_EQ(::write(replacement->Fd(), "new", 3), 3);
        EXPECT_TRUE(replacement->Replace("file", original.Get(), st, false, error, method)) << error;
        EXPECT_EQ(tree.Snapshot(), (std::map<std::string, std::string>{{"file", "new"}}));
    }
}

// With a place to keep the replaced content (as the undo journal asks), the original ends up
// there by every method, from an unnamed or a named temporary file; a refused replacement
// leaves nothing there.
TEST(ReplacementFile, TheReplacedContentIsKeptWhereAskedOrNothingIsLeftThere) {
    for (const SwapMethod method : {SwapMethod::Exchange, SwapMethod::CheckThenRename}) {
        for (const bool unnamed : {true, false}) {
            for (const bool changedMeanwhile : {false, true}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(method)) + (unnamed ? " unnamed" : " named") +
                             (changedMeanwhile ? " changed meanwhile" : ""));
                TempTree tree;
                tree.Write("item/file", "old");
                tree.MakeFolder("kept");
                platform::UniqueFd dir(::open(tree.Path("item").c_str(), O_RDONLY | O_DIRECTORY));
                platform::UniqueFd keptDir(::open(tree.Path("kept").c_str(), O_RDONLY | O_DIRECTORY));
                platform::UniqueFd original(::open(tree.Path("item/file").c_str(), O_RDONLY));
                struct stat st {};
                ASSERT_EQ(::fstat(original.Get(), &st), 0);
                std::string error;
                auto replacement = ReplacementFile::Create(dir.Get(), error, unnamed);
                ASSERT_TRUE(replacement) << error;
                ASSERT_EQ(::write(replacement->Fd(), "new", 3), 3);
                if (changedMeanwhile) {
                    tree.Write("item/file.saved", "editor's");
                    ASSERT_EQ(::rename(tree.Path("item/file.saved").c_str(), tree.Path("item/file").c_str()), 0);
                }
                const KeptContentPlace keep{keptDir.Get(), "0"};
                const bool replaced = replacement->Replace("file", original.Get(), st, false, error, method, &keep);
                replacement.reset();
                EXPECT_EQ(replaced, !changedMeanwhile) << error;
                if (changedMeanwhile) {
                    EXPECT_EQ(tree.Snapshot(), (std::map<std::string, std::string>{
                                                   {"item", "/"}, {"item/file", "editor's"}, {"kept", "/"}}));
                } else {
                    EXPECT_EQ(tree.Snapshot(),
                              (std::map<std::string, std::string>{
                                  {"item", "/"}, {"item/file", "new"}, {"kept", "/"}, {"kept/0", "old"}}));
                    struct stat kept {};
                    ASSERT_EQ(::stat(tree.Path("kept/0").c_str(), &kept), 0);
                    EXPECT_EQ(kept.st_ino, st.st_ino) << "the original itself, not a copy";
                }
            }
        }
    }
}

} // namespace
} // namespace zelvano::files
