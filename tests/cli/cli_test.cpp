// zelvano-cli commands run in this process, with standard input and output in temporary files.
#include "cli_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zelvano::cli {
namespace {

using testing::Result;
using testing::RunTool;
using testing::TempDir;

TEST(CliConvert, ConvertsStandardInputWithOptions) {
    struct Case {
        std::vector<std::string> args;
        std::string input, output;
    };
    const Case cases[] = {
        {{"convert"}, "Privet, mir!\n", "Привет, мир!\n"},
        {{"convert", "-r"}, "Привет, мир!\n", "Privet, mir!\n"},
        {{"convert", "--reverse", "-p", "GOST"}, "Щука", "SHHuka"},
        {{"convert", "-p", "5"}, "ghbdtn", "привет"},
        {{"convert", "-p", "QWER"}, "Ghbdtn", "Привет"},
        {{"convert", "-a"}, "Привет", "Privet"},
        {{"convert", "-a"}, "Privet", "Привет"},
        {{"convert", "--no-transliteration"}, "a**b**c", "abc"},
        {{"convert", "--no-ignore"}, "a**b", "а**б"},
        {{"convert", "--copy-ignore"}, "a**b**c", "а**b**ц"},
        {{"convert"}, std::string("ab\0cd", 5), std::string("аб\0цд", 9)},
        {{"convert"}, "\xEF\xBB\xBFmir", "\xEF\xBB\xBFмир"},
        {{"convert", "-a"}, "\xEF\xBB\xBFмир", "\xEF\xBB\xBFmir"},
        {{"convert"}, "", ""},
        {{"convert", "-p", "User1"}, "**a**", "**a**"},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(c.args, c.input);
        EXPECT_EQ(r.status, 0) << c.input << " " << r.err;
        EXPECT_EQ(r.out, c.output) << c.input;
        EXPECT_EQ(r.err, "");
    }
}

TEST(CliConvert, KeepsUtf16LeWithItsMark) {
    const std::string input("\xFF\xFE"
                            "m\0i\0r\0",
                            8);
    const std::string expected("\xFF\xFE\x3C\x04\x38\x04\x40\x04", 8);
    const Result r = RunTool({"convert"}, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(RunTool({"convert"}, "\xFF\xFE").out, "\xFF\xFE");
}

TEST(CliConvert, ConvertsFilesInTurnAndEndsBadOnesAtTheFault) {
    TempDir dir;
    const auto good = dir.Write("good.txt", "mir\n");
    const auto bad = dir.Write("bad.txt", "abc\xD0mir");
    const auto odd = dir.Write("odd.txt", std::string("\xFF\xFE"
                                                      "a",
                                                      3));
    const Result r = RunTool({"convert", good, bad, dir.Path("missing.txt"), odd, dir.Path(), good});
    EXPECT_EQ(r.status, 1);
    // A bad input keeps the text before its fault; a UTF-16 one its mark.
    EXPECT_EQ(r.out, "мир\nабц\xFF\xFEмир\n");
    std::istringstream lines(r.err);
    std::string line;
    std::vector<std::string> messages;
    while (std::getline(lines, line))
        messages.push_back(line);
    ASSERT_EQ(messages.size(), 4u) << r.err;
    EXPECT_EQ(messages[0],
              "zelvano-cli: " + bad + ": invalid UTF-8 at byte offset 3; the text before it was converted and written");
    EXPECT_NE(messages[1].find("missing.txt: cannot open"), std::string::npos);
    EXPECT_NE(messages[2].find("odd.txt: truncated UTF-16 at byte offset 2"), std::string::npos);
    EXPECT_NE(messages[3].find(": is a folder"), std::string::npos);
}

TEST(CliConvert, UsageErrors) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"convert", "--bogus"},
                                                                  {"convert", "-p", "Nope"},
                                                                  {"convert", "-p", "11"},
                                                                  {"convert", "-r", "-a"},
                                                                  {},
                                                                  {"frobnicate"},
                                                                  {"profiles", "show", "--view", "sideways"}}) {
        const Result r = RunTool(args, "mir");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("zelvano-cli: ")) << r.err;
    }
}

// An empty profile name used to mean the current profile without a word, and an unknown
// command was reported as "A subcommand is required".
TEST(CliConvert, EmptyProfileAndUnknownCommandAreNamedUsageErrors) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"convert", "-p", ""}, {"convert", "--profile="}, {"translate-files", ".", "-p", "", "--name"}}) {
        const Result r = RunTool(args, "mir");
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("profile"), std::string::npos) << r.err;
    }
    const Result unknown = RunTool({"frobnicate", "x"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.starts_with("zelvano-cli: unknown command 'frobnicate'")) << unknown.err;
}

TEST(CliProfiles, ListsTheTenSlots) {
    const Result r = RunTool({"profiles"});
    EXPECT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line))
        all.push_back(line);
    ASSERT_EQ(all.size(), 10u);
    EXPECT_TRUE(all[0].starts_with(" 1  Standard ")) << all[0];
    EXPECT_NE(all[0].find("Translit -> Cyrillic"), std::string::npos);
    EXPECT_NE(all[0].find("108 rows  (current)"), std::string::npos);
    EXPECT_TRUE(all[9].starts_with("10  User2 ")) << all[9];
    EXPECT_NE(all[9].find(" 0 rows"), std::string::npos);
}

TEST(CliProfiles, ShowsTheListing) {
    const Result r = RunTool({"profiles", "show", "User1", "--view", "all"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "User1:\n");
    const Result hebrew = RunTool({"profiles", "show", "8", "--view", "ignore"});
    EXPECT_EQ(hebrew.out, "HebRus:\nIgnore:\nHebrew\nBegin:**\nEnd:**\nRussian\nBegin:**\nEnd:**\n");
    const Result standard = RunTool({"profiles", "show"});
    EXPECT_TRUE(standard.out.starts_with("Standard:\nTranslation\nTranslit -> Cyrillic:\n' - ь\n")) << standard.out;
    const Result all = RunTool({"profiles", "show", "all"});
    EXPECT_NE(all.out.find("\nUser2:\n"), std::string::npos);
}

} // namespace
} // namespace zelvano::cli
