// SPDX-License-Identifier: GPL-3.0-or-later
// zelvano-cli commands run in this process, with standard input and output in temporary files.
#include "cli_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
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

namespace zelvano::cli {
namespace {

// `--standard ''` used to convert with the current profile and end with 0; an empty value
// is as much a usage error as an unknown one, for every option that names something.
TEST(CliConvert, EmptyNamesAreUsageErrors) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"convert", "--standard", ""},
                                                                  {"convert", "--standard="},
                                                                  {"convert", "--profile-file", ""},
                                                                  {"convert", "-f", ""},
                                                                  {"convert", "-o", ""},
                                                                  {"profiles", "import", "--standard", "", "3"}}) {
        const Result r = RunTool(args, "mir");
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_EQ(r.out, "") << args[1];
        EXPECT_TRUE(r.err.starts_with("zelvano-cli: ")) << r.err;
    }
    const Result unknown = RunTool({"convert", "--standard", "nope"}, "mir");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown standard 'nope'"), std::string::npos) << unknown.err;
}

// -f names the input's encoding by iconv's names; UTF-16 keeps its form (and its mark when
// it had one) on the way out, every other encoding comes out as UTF-8.
TEST(CliConvert, FromCodeReadsTheNamedEncoding) {
    struct Case {
        std::string code;
        std::string input, output;
    };
    const std::string mirLe("\x3C\x04\x38\x04\x40\x04", 6);
    const std::string mirBe("\x04\x3C\x04\x38\x04\x40", 6);
    const Case cases[] = {
        {"CP1251", "\xEC\xE8\xF0", "mir"},
        {"cp1251", "\xCC\xE8\xF0 2", "Mir 2"},
        {"KOI8-R", "\xCD\xC9\xD2", "mir"},
        {"CP866", "\xAC\xA8\xE0", "mir"},
        {"UTF-8", "мир", "mir"},
        {"utf8", "\xFF\xFE", ""}, // named UTF-8: FF FE is no mark but invalid, see below
        {"UTF-16LE", mirLe, "mir"},
        {"UTF-16LE", "\xFF\xFE" + mirLe, "mir"},
        {"UTF-16BE", mirBe, "mir"},
        {"UTF-16BE", "\xFE\xFF" + mirBe, "mir"},
        {"UTF-16", mirBe, "mir"}, // no mark: big-endian, as iconv reads it
        {"UTF-16", "\xFF\xFE" + mirLe, "mir"},
        {"", "\xFE\xFF" + mirBe, "mir"}, // without -f a mark tells either byte order
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"convert", "-r"};
        if (!c.code.empty())
            args.insert(args.end(), {"-f", c.code});
        const Result r = RunTool(args, c.input);
        if (c.code == "utf8") {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("invalid UTF-8 at byte offset 0"), std::string::npos) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 0) << c.code << " " << r.err;
        // UTF-16 comes back in its own byte order, with the mark only when it came with one.
        std::string expected = c.output;
        const bool utf16 = c.code.starts_with("UTF-16") || c.code.empty();
        if (utf16) {
            const bool bigEndian = c.input.starts_with("\xFE\xFF") || c.code == "UTF-16BE" ||
                                   (c.code == "UTF-16" && !c.input.starts_with("\xFF\xFE"));
            std::string units;
            for (const char ch : c.output)
                units += bigEndian ? std::string{'\0', ch} : std::string{ch, '\0'};
            const bool mark = c.input.starts_with("\xFF\xFE") || c.input.starts_with("\xFE\xFF");
            expected = (mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : std::string()) + units;
        }
        EXPECT_EQ(r.out, expected) << c.code;
    }
    const Result unknown = RunTool({"convert", "-f", "NO-SUCH-CODE"}, "mir");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown encoding 'NO-SUCH-CODE'"), std::string::npos) << unknown.err;
}

// -o writes its file as a whole through a new file renamed into place: an existing file
// keeps its permissions, a link is replaced rather than written through, and an input that
// fails leaves the old file as it was.
TEST(CliConvert, OutputFileIsWrittenSafely) {
    TempDir dir;
    const std::string out = dir.Path("out.txt");
    Result r = RunTool({"convert", "-o", out}, "mir\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.Read("out.txt"), "мир\n");

    ::chmod(out.c_str(), 0640);
    r = RunTool({"convert", "--output", out, dir.Write("in.txt", "da\n")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("out.txt"), "да\n");
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    r = RunTool({"convert", "-o", out}, "net\xFF");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.Read("out.txt"), "да\n");
    EXPECT_NE(r.err.find(out + ": left unchanged"), std::string::npos) << r.err;

    // The same file as input and output: the input is read whole before the rename.
    r = RunTool({"convert", "-o", out, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("out.txt"), "да\n");

    const std::string target = dir.Write("target.txt", "keep");
    std::filesystem::create_symlink(target, dir.Path("link.txt"));
    r = RunTool({"convert", "-o", dir.Path("link.txt")}, "mir");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Read("target.txt"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Path("link.txt")));
    EXPECT_EQ(dir.Read("link.txt"), "мир");

    std::filesystem::create_directory(dir.Path("folder"));
    r = RunTool({"convert", "-o", dir.Path("folder")}, "mir");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("folder: is a folder"), std::string::npos) << r.err;
    r = RunTool({"convert", "-o", dir.Path("missing/out.txt")}, "mir");
    EXPECT_EQ(r.status, 1);
    // No temporary file is left behind by any of these.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

// The habits of a Linux tool: --version, -v, and every --help ending with the exit
// statuses and the environment variables the command reads.
TEST(CliConvert, VersionVerboseAndHelpEndings) {
    const Result version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("zelvano-cli 6.")) << version.out;

    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"},
                                                                  {"convert", "--help"},
                                                                  {"profiles", "--help"},
                                                                  {"profiles", "show", "--help"},
                                                                  {"profiles", "export", "--help"},
                                                                  {"profiles", "import", "--help"},
                                                                  {"standards", "--help"},
                                                                  {"translate-files", "--help"}}) {
        const Result help = RunTool(args);
        const std::string name = args.size() > 1 ? args[args.size() - 2] : "zelvano-cli";
        EXPECT_EQ(help.status, 0) << name;
        const auto exit = help.out.find("Exit status:\n  0  success\n  1  the work failed\n  2  usage error\n");
        const auto environment = help.out.find("\nEnvironment:\n");
        EXPECT_NE(exit, std::string::npos) << name << help.out;
        EXPECT_NE(environment, std::string::npos) << name;
        EXPECT_GT(environment, exit) << name;
        EXPECT_TRUE(help.out.ends_with("\n")) << name;
    }
    EXPECT_NE(RunTool({"convert", "--help"}).out.find("ZELVANO_STANDARDS"), std::string::npos);
    EXPECT_NE(RunTool({"translate-files", "--help"}).out.find("XDG_STATE_HOME"), std::string::npos);
}

} // namespace
} // namespace zelvano::cli
