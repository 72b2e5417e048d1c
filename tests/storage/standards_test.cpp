// The standards library: its folder, its index, and that every listed profile file reads whole.
#include "zelvano/storage/standards.h"

#include "temp_dir.h"
#include "zelvano/storage/profile_storage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zelvano::storage {
namespace {

using zelvano::testing::TempDir;

// Sets ZELVANO_STANDARDS for one test.
class StandardsFolderOverride {
public:
    explicit StandardsFolderOverride(const std::string& value) {
        if (const char* old = std::getenv("ZELVANO_STANDARDS"))
            saved_ = old;
        ::setenv("ZELVANO_STANDARDS", value.c_str(), 1);
    }
    ~StandardsFolderOverride() {
        if (saved_)
            ::setenv("ZELVANO_STANDARDS", saved_->c_str(), 1);
        else
            ::unsetenv("ZELVANO_STANDARDS");
    }
    StandardsFolderOverride(const StandardsFolderOverride&) = delete;
    StandardsFolderOverride& operator=(const StandardsFolderOverride&) = delete;

private:
    std::optional<std::string> saved_;
};

TEST(Standards, IndexLinesWithoutAllSevenFieldsAreLeftOut) {
    TempDir dir;
    dir.Write("index.txt", "a\tRussian\tA name\t2000\tyes\tWhat for\tWhere from\n"
                           "short\tline\n"
                           "\tRussian\tNo id\t2000\tno\tx\ty\n"
                           "b\tBulgarian\tB name\t2009\tno\tWhat\tLaw\r\n"
                           "c\tlast line without its end\t1\t2\tyes\t3\t4");
    const auto standards = readStandardsIndex(dir.Path());
    ASSERT_EQ(standards.size(), 3u);
    EXPECT_EQ(standards[0].name, "A name");
    EXPECT_TRUE(standards[0].reversible);
    EXPECT_EQ(standards[1].source, "Law"); // the CR of a CR LF line is not part of the field
    EXPECT_FALSE(standards[1].reversible);
    EXPECT_EQ(findStandard(standards, "c")->language, "last line without its end");
    EXPECT_FALSE(findStandard(standards, "A name"));
    EXPECT_TRUE(readStandardsIndex(dir / "missing").empty());
}

TEST(Standards, TheEnvironmentNamesTheFolderAndAFolderWithoutIndexIsNone) {
    TempDir dir;
    {
        const StandardsFolderOverride set(dir.Path().string());
        EXPECT_EQ(standardsFolder(), std::filesystem::path()); // no index there
        dir.Write("index.txt", "");
        EXPECT_EQ(standardsFolder(), dir.Path());
    }
    // An empty variable counts as none: a program in the build folder finds the source
    // tree's folder.
    const StandardsFolderOverride empty("");
    EXPECT_TRUE(std::filesystem::exists(standardsFolder() / "index.txt"));
}

TEST(Standards, EveryListedStandardIsAWholeProfileFile) {
    const StandardsFolderOverride unset("");
    const auto folder = standardsFolder();
    const auto standards = readStandardsIndex(folder);
    ASSERT_GE(standards.size(), 10u);
    for (const char* id : {"iso9", "gost779b", "icao9303", "bgn-pcgn", "ala-lc", "ala-lc-plain", "scientific", "kmu2010",
                           "bg2009", "sr-latin"})
        EXPECT_TRUE(findStandard(standards, id)) << id;
    for (const auto& s : standards) {
        Profile p;
        // Everything is read but the ignore-text list, which is empty.
        EXPECT_EQ(readProfileFileAt(standardProfilePath(folder, s.id), p), ProfilePart::IgnoreText) << s.id;
        EXPECT_EQ(p.LangTop, "Cyrillic") << s.id;
        EXPECT_FALSE(p.translation.empty()) << s.id;
    }
}

} // namespace
} // namespace zelvano::storage
