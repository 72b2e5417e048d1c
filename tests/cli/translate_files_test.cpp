// SPDX-License-Identifier: GPL-3.0-or-later
// zelvano-cli translate-files, run in this process on temporary trees.
#include "cli_runner.h"
#include "file_size_limit.h"
#include "zelvano/files/undo_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvano::cli {
namespace {

namespace fs = std::filesystem;

using testing::Result;
using testing::TempDir;

Result RunTool(const std::vector<std::string>& args, bool terminal = false) {
    return testing::RunTool(args, "", terminal);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);)
        lines.push_back(line);
    return lines;
}

TEST(CliTranslateFiles, DryRunListsExactlyWhatTheRunThenDoes) {
    TempDir dir;
    dir.Write("tam/dom.txt", "mama");
    dir.Write("tam/mod/tot.txt", "tat");
    dir.Write("tam/mod/123.txt", "456");
    dir.Write("tam/Privet", "Privet");
    dir.Write("tam/Привет", "789");
    const auto before = dir.Snapshot();
    const std::vector<std::string> args = {"translate-files", dir.Path("tam"), "--selected-folder",
                                           "--all-files",     "--all-folders", "--all-subfolders",
                                           "--name",          "--entry"};
    auto dryArgs = args;
    dryArgs.push_back("--dry-run");
    const Result dry = RunTool(dryArgs);
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dir.Snapshot(), before);
    const std::string root = dir.Path();
    std::vector<std::string> expected = {
        "rewrite " + root + "/tam/mod/tot.txt",
        "rename " + root + "/tam/mod/tot.txt -> " + root + "/tam/mod/тот.txt",
        "rename " + root + "/tam/mod -> " + root + "/tam/мод",
        "rewrite " + root + "/tam/dom.txt",
        "rename " + root + "/tam/dom.txt -> " + root + "/tam/дом.txt",
        "rewrite " + root + "/tam/Privet",
        "rename " + root + "/tam -> " + root + "/там",
        "Done",
    };
    // The order of the entries within one folder is the file system's: compare as sets,
    // and check the order that matters.
    auto lines = Lines(dry.out);
    EXPECT_EQ(lines.back(), "Done");
    EXPECT_EQ(lines[lines.size() - 2], "rename " + root + "/tam -> " + root + "/там");
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    EXPECT_NE(dry.err.find(root + "/tam/Privet: not renamed: 'Привет' already exists"), std::string::npos) << dry.err;

    const Result real = RunTool(args);
    EXPECT_EQ(real.status, 0);
    EXPECT_EQ(real.out, "Done\n");
    EXPECT_EQ(real.err, dry.err);
    const std::map<std::string, std::string> after = {
        {"там", "/"},
        {"там/дом.txt", "мама"},
        {"там/мод", "/"},
        {"там/мод/тот.txt", "тат"},
        {"там/мод/123.txt", "456"},
        {"там/Privet", "Привет"},
        {"там/Привет", "789"},
    };
    EXPECT_EQ(dir.Snapshot(), after);
}

// A real run with -v lists each change in the words of the dry run.
TEST(CliTranslateFiles, VerboseRunListsWhatTheDryRunListed) {
    const auto listing = [](const std::vector<std::string>& extra) {
        TempDir dir;
        dir.Write("tam/dom.txt", "mama");
        dir.Write("tam/mod/tot.txt", "tat");
        std::vector<std::string> args = {"translate-files", dir.Path("tam"), "--all-files", "--all-folders",
                                         "--all-subfolders", "--name", "--entry"};
        args.insert(args.end(), extra.begin(), extra.end());
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // The folders differ from run to run: the lines are compared below them.
        auto lines = Lines(r.out);
        for (auto& line : lines) {
            for (std::size_t at; (at = line.find(dir.Path())) != std::string::npos;)
                line.replace(at, dir.Path().size(), "ROOT");
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const auto dry = listing({"--dry-run"});
    EXPECT_EQ(dry.size(), 6u);
    EXPECT_EQ(listing({"-v"}), dry);
    EXPECT_EQ(listing({"--verbose", "--no-undo"}), dry);
    EXPECT_EQ(listing({}), std::vector<std::string>{"Done"});
}

TEST(CliTranslateFiles, OptionsReachTheRequest) {
    struct Case {
        std::vector<std::string> options;
        std::string name, expected;
    };
    const Case cases[] = {
        {{"--name"}, "Privet.txt", "Привет.txt"},
        {{"--name", "-r"}, "Привет.txt", "Privet.txt"},
        {{"--name", "--reverse", "-p", "GOST"}, "Щука", "SHHuka"},
        {{"--name", "-p", "5"}, "ghbdtn.txt", "привет.txt"},
        {{"--name", "--prefix", "x_", "--suffix", "_y"}, "dom.txt", "x_дом_y.txt"},
        {{"--name", "--use-ignore"}, "a**b**c", "аbц"},
        {{"--name"}, "a**b**c", "а**б**ц"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write(c.name, "x");
        std::vector<std::string> args = {"translate-files", dir.Path(c.name)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Done\n");
        EXPECT_TRUE(fs::exists(dir.Path(c.expected)));
    }
}

TEST(CliTranslateFiles, CodePageOptionReadsEightBitText) {
    struct Case {
        std::string codePage, bytes;
    };
    // "Привет" in two code pages.
    const Case cases[] = {{"CP1251", "\xCF\xF0\xE8\xE2\xE5\xF2"}, {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4"}};
    for (const auto& c : cases) {
        TempDir dir;
        dir.Write("text", c.bytes);
        const Result r = RunTool({"translate-files", dir.Path("text"), "--entry", "-r", "--codepage", c.codePage});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(dir.Read("text"), "Privet") << c.codePage;
    }
}

// A user with an English locale and Russian files in two code pages: each file is read in its
// own, the dry run says which, and "--codepage locale" reads them as before, in CP1252.
TEST(CliTranslateFiles, EachFileInItsOwnCodePageUnderAnEnglishLocale) {
    const char* savedLocale = std::getenv("LC_ALL");
    const std::string saved = savedLocale != nullptr ? savedLocale : "";
    const char* savedForced = std::getenv("ZELVANO_CODEPAGE");
    const std::string forced = savedForced != nullptr ? savedForced : "";
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    ::unsetenv("ZELVANO_CODEPAGE");

    // "Вечером мы долго сидели у окна и говорили о том, что будет завтра. Дождь шумел за
    // стеной, а в комнате было тихо и тепло." in CP1251 and in KOI8-R.
    const std::string cp1251 =
        "\xC2\xE5\xF7\xE5\xF0\xEE\xEC \xEC\xFB \xE4\xEE\xEB\xE3\xEE \xF1\xE8\xE4\xE5\xEB\xE8 \xF3 "
        "\xEE\xEA\xED\xE0 \xE8 \xE3\xEE\xE2\xEE\xF0\xE8\xEB\xE8 \xEE \xF2\xEE\xEC, \xF7\xF2\xEE "
        "\xE1\xF3\xE4\xE5\xF2 \xE7\xE0\xE2\xF2\xF0\xE0. \xC4\xEE\xE6\xE4\xFC \xF8\xF3\xEC\xE5\xEB "
        "\xE7\xE0 \xF1\xF2\xE5\xED\xEE\xE9, \xE0 \xE2 \xEA\xEE\xEC\xED\xE0\xF2\xE5 \xE1\xFB\xEB\xEE "
        "\xF2\xE8\xF5\xEE \xE8 \xF2\xE5\xEF\xEB\xEE.";
    std::string koi8;
    for (const char c : cp1251) {
        // CP1251 and KOI8-R hold the same Russian letters at other places.
        static const std::string kCp1251 = "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0"
                                           "\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF\xC2\xC4";
        static const std::string kKoi8 = "\xC1\xC2\xD7\xC7\xC4\xC5\xD6\xDA\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD2"
                                         "\xD3\xD4\xD5\xC6\xC8\xC3\xDE\xDB\xDD\xDF\xD9\xD8\xDC\xC0\xD1\xF7\xE4";
        const auto at = kCp1251.find(c);
        koi8 += at == std::string::npos ? c : kKoi8[at];
    }
    TempDir dir;
    dir.Write("texts/a.txt", cp1251);
    dir.Write("texts/b.txt", koi8);
    const std::string root = dir.Path("texts");
    const std::vector<std::string> args = {"translate-files", root, "--all-files", "--entry", "-r"};

    auto localeArgs = args;
    localeArgs.insert(localeArgs.end(), {"--codepage", "locale", "--dry-run"});
    const Result asBefore = RunTool(localeArgs);
    EXPECT_EQ(asBefore.status, 0);
    EXPECT_NE(asBefore.err.find("nothing would be changed"), std::string::npos) << asBefore.err;

    auto dryArgs = args;
    dryArgs.push_back("--dry-run");
    const Result dry = RunTool(dryArgs);
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("rewrite " + root + "/a.txt (in CP1251)\n"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("rewrite " + root + "/b.txt (in KOI8-R)\n"), std::string::npos) << dry.out;

    EXPECT_EQ(dry.err.find("zelvano."), std::string::npos) << dry.err; // quiet without -v

    // -v says why: which code page each file was read in and how it was chosen.
    auto verboseArgs = dryArgs;
    verboseArgs.push_back("-v");
    const Result verbose = RunTool(verboseArgs);
    EXPECT_EQ(verbose.status, 0);
    EXPECT_NE(verbose.err.find("zelvano.files: " + root + "/a.txt: contents read in CP1251 (detected)\n"),
              std::string::npos)
        << verbose.err;
    EXPECT_NE(verbose.err.find("zelvano.files: " + root + "/b.txt: contents read in KOI8-R (detected)\n"),
              std::string::npos)
        << verbose.err;
    EXPECT_NE(verbose.err.find("zelvano.settings: store "), std::string::npos) << verbose.err;
    localeArgs.push_back("--verbose");
    const Result verboseLocale = RunTool(localeArgs);
    EXPECT_NE(verboseLocale.err.find("zelvano.files: " + root + "/a.txt: contents read in CP1252 (as given)\n"),
              std::string::npos)
        << verboseLocale.err;

    const Result real = RunTool(args);
    EXPECT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(real.err.find("zelvano."), std::string::npos) << real.err; // -v ended with its command
    for (const char* name : {"texts/a.txt", "texts/b.txt"}) {
        const std::string after = dir.Read(name);
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            << name << ": " << after;
        EXPECT_EQ(after.substr(0, 8), "Vecherom") << name;
    }

    if (saved.empty())
        ::unsetenv("LC_ALL");
    else
        ::setenv("LC_ALL", saved.c_str(), 1);
    if (!forced.empty())
        ::setenv("ZELVANO_CODEPAGE", forced.c_str(), 1);
}

TEST(CliTranslateFiles, RefusalsAndUsageErrors) {
    TempDir dir;
    dir.Write("f/dom.txt", "dom");
    const auto before = dir.Snapshot();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"translate-files", dir.Path("missing"), "--name"}, 1, "zelvano-cli: Cannot translate\n"},
        // No operation: the message names them, instead of a bare "Cannot translate".
        {{"translate-files", dir.Path("f"), "--all-files"}, 2, "--name (file names), --entry (text contents)"},
        {{"translate-files", dir.Path("f"), "--name", "--entry"}, 1, "zelvano-cli: Cannot translate\n"},
        {{"translate-files", dir.Path("f"), "--all-files", "--name", "-p", "Nope"}, 2, "unknown profile"},
        {{"translate-files", dir.Path("f"), "--all-files", "--entry", "--codepage", "NO-SUCH"}, 2, "unknown code page"},
        {{"translate-files", dir.Path("f"), "--all-files", "--name", "--prefix", "a/b"}, 2, "must not contain '/'"},
        {{"translate-files", dir.Path("f"), "--all-files", "--name", "--suffix", std::string(31, 'x')},
         2,
         "longer than 30 characters"},
        {{"translate-files", "--name"}, 2, "PATH"},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(dir.Snapshot(), before);
}

TEST(CliTranslateFiles, UndoThatStopsHalfwaySaysWhatItPutBack) {
    TempDir dir;
    // The tag, written back in place, lies past the size limit set for the undo below; the
    // text file, put back first, needs no write.
    std::string song(3 << 20, '\0');
    song += "TAG" + std::string("dom") + std::string(122, '\0');
    dir.Write("f/b.mp3", song);
    dir.Write("f/a.txt", "dom");
    const Result run = RunTool({"translate-files", dir.Path("f"), "--all-files", "--entry", "--mp3-tag-v1"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(dir.Read("f/a.txt"), "дом");

    const Result undo = [] {
        const zelvano::testing::FileSizeLimit limit(1 << 20);
        return RunTool({"translate-files", "--undo"});
    }();

    const bool tagFirst = dir.Read("f/a.txt") == "дом"; // the walk's order decides which is put back first
    EXPECT_EQ(undo.status, 1);
    EXPECT_NE(undo.err.find("b.mp3: cannot write the old tag back"), std::string::npos) << undo.err;
    if (tagFirst) {
        EXPECT_NE(undo.err.find("nothing was changed"), std::string::npos) << undo.err;
    } else {
        EXPECT_EQ(undo.err.find("nothing was changed"), std::string::npos) << undo.err;
        EXPECT_NE(undo.err.find("1 change put back"), std::string::npos) << undo.err;
    }
    const Result rest = RunTool({"translate-files", "--undo"});
    EXPECT_EQ(rest.status, 0) << rest.err;
    EXPECT_EQ(dir.Read("f/a.txt"), "dom");
    EXPECT_EQ(dir.Read("f/b.mp3"), song);
}

// The desktop program's dialog runs a translation: a run or an undo from the command line
// waits for it, and changes nothing.
TEST(CliTranslateFiles, ARunWhileAnotherRunsIsRefused) {
    TempDir dir;
    dir.Write("f/a.txt", "dom");
    {
        files::UndoJournal running(files::UndoJournal::DefaultFolder());
        ASSERT_FALSE(running.Begin());
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"translate-files", dir.Path("f"), "--all-files", "--entry"},
              std::vector<std::string>{"translate-files", "--undo"}}) {
            const Result refused = RunTool(args);
            EXPECT_EQ(refused.status, 1) << args.back();
            EXPECT_NE(refused.err.find("another translation is running"), std::string::npos) << refused.err;
            EXPECT_EQ(dir.Read("f/a.txt"), "dom");
        }
        running.End();
    }
    const Result run = RunTool({"translate-files", dir.Path("f"), "--all-files", "--entry"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.Read("f/a.txt"), "дом");
}

TEST(CliTranslateFiles, RunThatChangesNothingSaysSo) {
    TempDir dir;
    dir.Write("plain/123.txt", "456");
    dir.Write("clash/dom", "latin");
    dir.Write("clash/дом", "cyrillic");
    struct Case {
        std::string folder;
        std::vector<std::string> options;
        std::string says; // empty: the run changed something
    };
    const Case cases[] = {
        {"plain", {"--name", "--entry"}, "nothing was changed"},
        {"clash", {"--name"}, "nothing was changed"}, // its only change failed
        {"clash", {"--name", "--dry-run"}, "nothing would be changed"},
        {"clash", {"--entry"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.options.back());
        std::vector<std::string> args = {"translate-files", dir.Path(c.folder), "--all-files"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.ends_with("Done\n"), true) << r.out;
        if (c.says.empty()) {
            EXPECT_EQ(r.err.find("nothing w"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(dir.Read("clash/dom"), "латин");
}

TEST(CliTranslateFiles, ProgressOnlyOnATerminal) {
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        dir.Write("f/d" + std::to_string(i), "d");
    const std::vector<std::string> args = {"translate-files", dir.Path("f"), "--all-files", "--entry", "--dry-run"};
    EXPECT_EQ(RunTool(args, false).err, "");
    const Result terminal = RunTool(args, true);
    EXPECT_NE(terminal.err.find("6 of 6 items"), std::string::npos) << terminal.err;
    EXPECT_EQ(Lines(terminal.out).size(), 6u) << "progress never reaches standard output";
}

// --entry used to rewrite any file as text: MPEG audio from its fourth byte on, and a CP1251
// file holding a NUL half in UTF-8. Both are left as they are, and the dry run lists what the
// run then does.
TEST(CliTranslateFiles, EntryLeavesBinaryFilesAloneAndListsThem) {
    using namespace std::string_literals;
    TempDir dir;
    std::string audio = "\xFF\xFB\x90\x64";
    for (unsigned i = 0; audio.size() < 4096; ++i)
        audio += static_cast<char>(0x20 + (i * 37) % 0xE0); // audio bytes, none of them zero
    dir.Write("music/song.mp3", audio);
    const std::string notes = "mir\0\n\xEC\xE8\xF0"s;
    dir.Write("music/notes.txt", notes);
    dir.Write("music/dom.txt", "dom");
    const std::string music = dir.Path("music");
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        std::vector<std::string> args = {"translate-files", music, "--all-files", "--entry", "--codepage", "CP1251"};
        if (dryRun)
            args.push_back("--dry-run");
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, dryRun ? "rewrite " + music + "/dom.txt\nDone\n" : "Done\n");
        EXPECT_NE(r.err.find(music + "/song.mp3: not a text file: it is MPEG audio\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(music + "/notes.txt: not a text file: a NUL byte at offset 3\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(dir.Read("music/song.mp3"), audio);
        EXPECT_EQ(dir.Read("music/notes.txt"), notes);
    }
    EXPECT_EQ(dir.Read("music/dom.txt"), "дом");
}

// A real MP3: tagged with id3v2 from Debian's packages, converted, read back with id3v2.
TEST(CliTranslateFiles, RealMp3TagReadBackByTheTaggingTool) {
    if (::system("command -v id3v2 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "id3v2 is not installed";
    TempDir dir;
    // Four silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz).
    std::string frame = "\xFF\xFB\x90\x64";
    frame.resize(417, '\0');
    std::string audio;
    for (int i = 0; i < 4; ++i)
        audio += frame;
    dir.Write("song.mp3", audio);
    const std::string song = dir.Path("song.mp3");
    ASSERT_EQ(::system(("id3v2 -1 -t Privet -a Mir -A Dom -c 'Privet mir' -y 2001 -T 3 '" + song + "'").c_str()), 0);
    const std::string tagged = dir.Read("song.mp3");
    ASSERT_EQ(tagged.size(), audio.size() + 128);

    const Result r = RunTool({"translate-files", song, "--mp3-tag-v1", "--entry"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string converted = dir.Read("song.mp3");
    EXPECT_EQ(converted.size(), tagged.size());
    EXPECT_EQ(converted.substr(0, audio.size()), audio) << "the audio is untouched";

    std::FILE* pipe = ::popen(("id3v2 -l '" + song + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
        listing += buffer.data();
    ::pclose(pipe);
    EXPECT_NE(listing.find("Title  : Привет"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Artist: Мир"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Album  : Дом"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Year: 2001"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Comment: Привет мир"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Track: 3"), std::string::npos) << listing;
}

} // namespace
} // namespace zelvano::cli
