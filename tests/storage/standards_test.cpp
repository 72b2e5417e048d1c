// SPDX-License-Identifier: GPL-3.0-or-later
// The standards library: its folder, its index, and that every listed profile file reads whole.
#include "zelvano/storage/standards.h"

#include "temp_dir.h"
#include "zelvano/storage/profile_storage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zelvano::storage {
namespace {

using zelvano::testing::TempDir;

// Sets an environment variable for one test.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            saved_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentOverride() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// The folder the build stages the standards in, as an installed system's data folder.
const std::string kBuildDataDirs = ZELVANO_TEST_DATA_DIRS;

TEST(Standards, IndexLinesWithoutAllSevenFieldsAreLeftOut) {
    TempDir dir;
    dir.Write("index.txt", "a\tRussian\tA name\t2000\tyes\tWhat for\tWhere from\n"
                           "short\tline\n"
                           "\tRussian\tNo id\t2000\tno\tx\ty\n"
                           "b\tBulgarian\tB name\t2009\tno\tWhat\tLaw\r\n"
                           "c\tlast line without its end\t1\t2\tyes\t3\t4");
    const auto standards = ReadStandardsIndex(dir.Path());
    ASSERT_EQ(standards.size(), 3u);
    EXPECT_EQ(standards[0].name, "A name");
    EXPECT_TRUE(standards[0].reversible);
    EXPECT_EQ(standards[1].source, "Law"); // the CR of a CR LF line is not part of the field
    EXPECT_FALSE(standards[1].reversible);
    EXPECT_EQ(FindStandard(standards, "c")->language, "last line without its end");
    EXPECT_FALSE(FindStandard(standards, "A name"));
    EXPECT_TRUE(ReadStandardsIndex(dir / "missing").empty());
}

TEST(Standards, TheEnvironmentNamesTheFolderAndAFolderWithoutIndexIsNone) {
    TempDir dir;
    const EnvironmentOverride system("XDG_DATA_DIRS", kBuildDataDirs);
    const EnvironmentOverride set("ZELVANO_STANDARDS", dir.Path().string());
    EXPECT_EQ(StandardsFolder(), std::filesystem::path()); // no index there, and no other is looked for
    dir.Write("index.txt", "");
    EXPECT_EQ(StandardsFolder(), dir.Path());
}

// Beyond the program's own share folder (none beside a test executable), the data folders
// of XDG_DATA_DIRS are searched in order; an entry that is not absolute is none, and an
// empty ZELVANO_STANDARDS counts as unset.
TEST(Standards, DataFoldersAreSearchedInOrder) {
    TempDir first;
    TempDir second;
    std::filesystem::create_directories(first / "zelvano/standards");
    std::filesystem::create_directories(second / "zelvano/standards");
    second.Write("zelvano/standards/index.txt", "");
    first.Write("zelvano/standards/profile.ini", ""); // no index: not a standards folder
    const EnvironmentOverride unset("ZELVANO_STANDARDS", "");
    const struct {
        std::string dirs;
        std::filesystem::path expected;
    } cases[] = {
        {first.Path().string() + ":" + second.Path().string(), second / "zelvano/standards"},
        {second.Path().string() + "/:" + kBuildDataDirs, second / "zelvano/standards"},
        {kBuildDataDirs + ":" + second.Path().string(), std::filesystem::path(kBuildDataDirs) / "zelvano/standards"},
        {"relative/share:" + first.Path().string(), {}},
        {first.Path().string(), {}},
    };
    for (const auto& c : cases) {
        const EnvironmentOverride dirs("XDG_DATA_DIRS", c.dirs);
        EXPECT_EQ(StandardsFolder().lexically_normal(), c.expected.lexically_normal()) << c.dirs;
    }
}

TEST(Standards, EveryListedStandardIsAWholeProfileFile) {
    const EnvironmentOverride unset("ZELVANO_STANDARDS", "");
    const EnvironmentOverride system("XDG_DATA_DIRS", kBuildDataDirs);
    const auto folder = StandardsFolder();
    const auto standards = ReadStandardsIndex(folder);
    ASSERT_GE(standards.size(), 10u);
    for (const char* id : {"iso9", "gost779b", "icao9303", "bgn-pcgn", "ala-lc", "ala-lc-plain", "scientific", "kmu2010",
                           "bg2009", "sr-latin"})
        EXPECT_TRUE(FindStandard(standards, id)) << id;
    for (const auto& s : standards) {
        core::Profile p;
        // Everything is read but the ignore-text list, which is empty.
        EXPECT_EQ(ReadProfileFileAt(StandardProfilePath(folder, s.id), p), ProfilePart::IgnoreText) << s.id;
        EXPECT_EQ(p.LangTop, "Cyrillic") << s.id;
        EXPECT_FALSE(p.translation.empty()) << s.id;
    }
}

} // namespace
} // namespace zelvano::storage
