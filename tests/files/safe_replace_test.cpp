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
        UniqueFd dir(::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY));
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
    UniqueFd dir(::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY));
    struct stat st {};
    ASSERT_EQ(::stat(tree.Path("file").c_str(), &st), 0);
    UniqueFd original(::open(tree.Path("file").c_str(), O_RDONLY));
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

} // namespace
} // namespace zelvano::files
