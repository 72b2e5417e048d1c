// SPDX-License-Identifier: GPL-3.0-or-later
// zelvano-cli convert as a stream filter: whatever pieces the input arrives in, the output
// is the whole-text conversion; each line reaches the output while the writer still holds
// the pipe open; invalid input ends that input after the text before it; nothing touches
// the disk.
#include "cli_runner.h"
#include "text_codec.h"

#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/engine.h"
#include "zelvano/core/unicode.h"
#include "zelvano/storage/profile_format.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zelvano::cli {
namespace {

using testing::Result;
using testing::RunTool;
using testing::TempDir;

std::string ReadToEnd(int fd) {
    std::string data;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, static_cast<std::size_t>(n));
    return data;
}

// Writes `input` to the tool through a pipe in pieces of random sizes (1 to `maxPiece`
// bytes), so reads end anywhere, inside characters too.
Result ConvertThroughPipe(const std::vector<std::string>& args, const std::string& input, std::size_t maxPiece = 4093,
                          unsigned seed = 1) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&input, fd = fds[1], maxPiece, seed] {
        std::mt19937 rng(seed);
        std::size_t at = 0;
        while (at < input.size()) {
            const std::size_t n =
                std::min(input.size() - at, std::uniform_int_distribution<std::size_t>(1, maxPiece)(rng));
            const ssize_t written = ::write(fd, input.data() + at, n);
            if (written <= 0)
                break;
            at += static_cast<std::size_t>(written);
        }
        ::close(fd);
    });
    std::FILE* out = std::tmpfile();
    std::ostringstream err;
    const int status = RunCli(args, {fds[0], ::fileno(out), err});
    writer.join();
    ::close(fds[0]);
    std::rewind(out);
    const std::string data = ReadToEnd(::fileno(out));
    std::fclose(out);
    return {status, data, err.str()};
}

std::string Repeat(const std::string& s, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += s;
    return out;
}

// What the engine gives for the whole text at once, in the input's own form.
std::string WholeText(const std::string& utf8, core::Direction direction) {
    const core::Profile& standard = core::BuiltinProfile(0);
    return core::Utf16ToUtf8(core::Convert(core::Utf8ToUtf16(utf8), direction, standard, core::ConversionSwitches{}));
}

std::string Utf16Le(std::u16string_view text) {
    std::string bytes("\xFF\xFE");
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Text over the Standard profile's keys of both sides, markers (passages open across
// pieces), and characters of two, three and four bytes in UTF-8 (a surrogate pair in UTF-16).
std::string RandomProse(std::mt19937& rng, std::size_t bytes) {
    static const char* const pieces[] = {"shch", "sch'", "Sh", "zh", "ja", "e'", "y'", "s", "h", "c", " ", "\n",
                                         "**",   "щ",    "Щ",  "ж",  "я",  "ы",  "э",  "€", "😀", "é", "x", "'"};
    std::string text;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    while (text.size() < bytes)
        text += pieces[pick(rng)];
    return text;
}

TEST(CliConvertStream, LongInputConvertsLikeShortPieces) {
    const std::string input = Repeat("Shhuka i schuka, ja idu domojj; ", 20000);
    const Result r = ConvertThroughPipe({"convert", "-p", "GOST"}, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Repeat("Щука и счука, я иду домой; ", 20000));
}

TEST(CliConvertStream, AgreesWithWholeTextForAnyPiecesOfTheInput) {
    std::mt19937 rng(15);
    const std::string prose = RandomProse(rng, 200'000);
    for (const core::Direction direction : {core::Direction::TopToBottom, core::Direction::BottomToTop}) {
        const std::vector<std::string> args = direction == core::Direction::TopToBottom
                                                  ? std::vector<std::string>{"convert"}
                                                  : std::vector<std::string>{"convert", "-r"};
        // From a file the tool reads fixed-size pieces: a few bytes of padding move their
        // borders through every byte of the longer characters.
        for (std::size_t pad = 0; pad < 4; ++pad) {
            const std::string input = std::string(pad, 'a') + prose;
            const Result r = RunTool(args, input);
            ASSERT_EQ(r.status, 0) << r.err;
            ASSERT_EQ(r.out, WholeText(input, direction)) << "padding " << pad;
        }
        // Through a pipe the pieces are whatever the writer's small writes make them.
        for (const std::size_t maxPiece : {7u, 300u}) {
            const Result r = ConvertThroughPipe(args, prose, maxPiece, static_cast<unsigned>(maxPiece));
            ASSERT_EQ(r.status, 0) << r.err;
            ASSERT_EQ(r.out, WholeText(prose, direction)) << "pieces up to " << maxPiece;
        }
        // UTF-16LE: odd pieces split code units and surrogate pairs.
        const std::u16string text = core::Utf8ToUtf16(prose);
        const std::u16string expected =
            core::Convert(text, direction, core::BuiltinProfile(0), core::ConversionSwitches{});
        for (const std::size_t maxPiece : {5u, 1001u}) {
            const Result r = ConvertThroughPipe(args, Utf16Le(text), maxPiece, static_cast<unsigned>(maxPiece));
            ASSERT_EQ(r.status, 0) << r.err;
            ASSERT_EQ(r.out, Utf16Le(expected)) << "UTF-16 pieces up to " << maxPiece;
        }
    }
}

TEST(CliConvertStream, LongReplacementsConvertInSlicesLikeTheWholeText) {
    // One character becomes a thousand: the engine takes the text in small slices.
    TempDir dir;
    const std::u16string thousand(1000, u'b');
    const auto file = dir.Write("long.ini", "\xFF\xFE" + storage::Utf16LeBytes(u"[Translation]\r\na -> <- " + thousand +
                                                                               u"\r\nab -> <- c\r\n"));
    const std::string input = Repeat("aab", 20000);
    const Result r = RunTool({"convert", "--profile-file", file}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out, Repeat(std::string(1000, 'b') + "c", 20000));
}

TEST(CliConvertStream, InvalidInputEndsThatInputAfterTheTextBeforeIt) {
    struct Case {
        std::string input;
        std::size_t validPrefix; // also the offset reported
        std::string fault;
    };
    const std::string late = Repeat("mir ", 300000);
    const Case cases[] = {
        {"\xFFmir", 0, "invalid UTF-8 at byte offset 0"},
        {"\x80mir", 0, "invalid UTF-8 at byte offset 0"},
        {"sh\xC3mir", 2, "invalid UTF-8 at byte offset 2"},          // a lead byte without its continuation
        {"Privet\xED\xA0\x80", 6, "invalid UTF-8 at byte offset 6"}, // an encoded surrogate
        {late + "\xC3" + "mir", late.size(), "invalid UTF-8 at byte offset " + std::to_string(late.size())},
        {"mir\xFF", 3, "invalid UTF-8 at byte offset 3"}, // the last byte
        {"mir\xF0\x9F\x98", 3, "invalid UTF-8 at byte offset 3 (truncated sequence)"},
    };
    for (const auto& c : cases) {
        const std::string expectedOut = WholeText(c.input.substr(0, c.validPrefix), core::Direction::TopToBottom);
        const std::string consequence =
            c.validPrefix == 0 ? "; nothing was written" : "; the text before it was converted and written";
        for (const bool piped : {false, true}) {
            const Result r = piped ? ConvertThroughPipe({"convert"}, c.input) : RunTool({"convert"}, c.input);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, expectedOut) << c.fault;
            EXPECT_EQ(r.err, "zelvano-cli: standard input: " + c.fault + consequence + "\n");
        }
    }
}

TEST(CliConvertStream, ReplaceWritesOneReplacementPerInvalidSequenceAndCountsThem) {
    struct Case {
        std::string input;
        std::string output;
        std::string message;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         "а\xEF\xBF\xBD"
         "б",
         "1 invalid sequence"},
        // A cut-short sequence is one fault; the byte that cut it starts afresh.
        {"\xE2\x84mir\x80\x80\xF0\x9F\x98", "\xEF\xBF\xBDмир\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "4 invalid sequences"},
        {std::string("\xFF\xFE"
                     "m\0a",
                     5),
         std::string("\xFF\xFE\x3C\x04\xFD\xFF", 6), "1 invalid sequence"}, // a truncated UTF-16 unit
    };
    for (const auto& c : cases) {
        const Result r = RunTool({"convert", "--replace"}, c.input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.output);
        EXPECT_EQ(r.err, "zelvano-cli: standard input: " + c.message + " replaced with U+FFFD\n");
    }
    const Result clean = RunTool({"convert", "--replace"}, "mir");
    EXPECT_EQ(clean.out, "мир");
    EXPECT_EQ(clean.err, "");
}

TEST(CliConvertStream, EachLineReachesTheOutputWhileTheWriterHoldsThePipeOpen) {
    int in[2];
    int out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    std::ostringstream err;
    std::thread tool([&] {
        RunCli({"convert"}, {in[0], out[1], err});
        ::close(out[1]);
    });
    // Reads what the tool has written until `expected` has arrived. The long wait only
    // keeps a broken build from hanging the test run.
    std::string seen;
    const auto awaitOutput = [&](const std::string& expected) {
        while (seen.size() < expected.size()) {
            pollfd ready{out[0], POLLIN, 0};
            if (::poll(&ready, 1, 60'000) <= 0)
                break;
            char buffer[256];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        return seen;
    };
    const std::string lines[] = {"Privet, mir!\n", "shchuka s\n", "**kak est'**\n"};
    const std::string converted[] = {"Привет, мир!\n", "шчука с\n", "kak est'\n"};
    std::string expected;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        ASSERT_EQ(::write(in[1], lines[i].data(), lines[i].size()), static_cast<ssize_t>(lines[i].size()));
        expected += converted[i];
        // The input pipe is still open: the tool cannot know this is the last line.
        EXPECT_EQ(awaitOutput(expected), expected) << "line " << i + 1;
    }
    ::close(in[1]);
    tool.join();
    EXPECT_EQ(ReadToEnd(out[0]), "");
    ::close(in[0]);
    ::close(out[0]);
}

TEST(CliConvertStream, EndlessInputCreatesNoFile) {
    // A child process converts /dev/zero with its temporary and configuration folders
    // pointed at empty folders; after many megabytes of output it is stopped, and the
    // folders must still be empty.
    TempDir scratch;
    std::filesystem::create_directories(scratch.Path("tmp"));
    std::filesystem::create_directories(scratch.Path("home"));
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TMPDIR", scratch.Path("tmp").c_str(), 1);
        ::setenv("HOME", scratch.Path("home").c_str(), 1);
        const int zero = ::open("/dev/zero", O_RDONLY);
        ::close(out[0]);
        std::ostringstream err;
        ::_exit(RunCli({"convert"}, {zero, out[1], err}));
    }
    ::close(out[1]);
    std::size_t received = 0;
    bool onlyNuls = true;
    char buffer[65536];
    while (received < (16u << 20)) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            onlyNuls = onlyNuls && buffer[i] == '\0';
        received += static_cast<std::size_t>(n);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(out[0]);
    // The last read may take more than was asked for: the pipe holds whole writes of any size.
    EXPECT_GE(received, 16u << 20) << "the tool stopped writing";
    EXPECT_TRUE(onlyNuls);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path("tmp")));
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path("home")));
}

TEST(CliConvertStream, AutoDirectionIsDecidedByTheFirstCharacterOfTheStream) {
    const Result r = ConvertThroughPipe({"convert", "--auto"}, "\xEF\xBB\xBF" + Repeat("Щука ", 100000));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\xEF\xBB\xBF" + Repeat("SCH'uka ", 100000));
}

} // namespace
} // namespace zelvano::cli

namespace zelvano::cli {
namespace {

// A reader that has gone (`zelvano-cli convert | head -c 10`) used to end the tool with
// "cannot write the output" and status 1; a filter ends quietly then.
TEST(CliConvertStream, AClosedPipeEndsTheFilterQuietly) {
    // The program ignores SIGPIPE, so a write into a closed pipe fails with EPIPE.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    TempDir dir;
    const std::string input = Repeat("Privet, mir!\n", 200000);
    const auto file = dir.Write("long.txt", input);
    // The other commands' output ends the same way.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert"}, std::vector<std::string>{"convert", file, file},
          std::vector<std::string>{"standards"}, std::vector<std::string>{"profiles"},
          std::vector<std::string>{"profiles", "show", "all", "--view", "all"},
          std::vector<std::string>{"convert", "--help"}, std::vector<std::string>{"--version"}}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ::close(fds[0]);
        std::FILE* in = std::tmpfile();
        std::fwrite(input.data(), 1, input.size(), in);
        std::rewind(in);
        std::ostringstream err;
        const int status = RunCli(args, {::fileno(in), fds[1], err});
        ::close(fds[1]);
        std::fclose(in);
        EXPECT_EQ(status, 0) << args[0] << " " << args.size();
        EXPECT_EQ(err.str(), "") << args[0] << " " << args.size();
    }
    std::signal(SIGPIPE, previous);
}

// A lone UTF-16 surrogate used to pass as valid text (with --replace too), though the same
// surrogate encoded in UTF-8 was refused.
TEST(CliConvertStream, ALoneUtf16SurrogateIsInvalidInput) {
    const auto le = [](std::u16string_view units) {
        std::string bytes(kUtf16LeMark);
        for (const char16_t u : units) {
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>(u >> 8);
        }
        return bytes;
    };
    const auto be = [](std::u16string_view units) {
        std::string bytes(kUtf16BeMark);
        for (const char16_t u : units) {
            bytes += static_cast<char>(u >> 8);
            bytes += static_cast<char>(u & 0xFF);
        }
        return bytes;
    };
    struct Case {
        std::u16string input;
        std::size_t offset; // of the surrogate, in bytes from the start, the mark included
        std::u16string replaced;
    };
    const Case cases[] = {
        {u"mi\xD800r", 6, u"ми\xFFFDр"},   // a high surrogate followed by a letter
        {u"mir\xDC00", 8, u"мир\xFFFD"},   // a low surrogate on its own
        {u"mir\xD83D", 8, u"мир\xFFFD"},   // a high surrogate at the end
        {u"\xD800\xD800\xDC00", 2, u"\xFFFD\xD800\xDC00"}, // the second high one has its low one
        {u"m\xDC00\xD800", 4, u"м\xFFFD\xFFFD"},
    };
    for (const auto& c : cases) {
        for (const bool bigEndian : {false, true}) {
            const std::string input = bigEndian ? be(c.input) : le(c.input);
            const std::string what = (bigEndian ? "BE " : "LE ") + std::to_string(c.offset);
            for (const bool piped : {false, true}) {
                const Result r = piped ? ConvertThroughPipe({"convert"}, input, 3) : RunTool({"convert"}, input);
                EXPECT_EQ(r.status, 1) << what;
                EXPECT_EQ(r.err.find("standard input: invalid UTF-16 at byte offset " + std::to_string(c.offset) +
                                     " (lone surrogate)"),
                          13u)
                    << what << r.err;
            }
            const Result replaced = RunTool({"convert", "--replace"}, input);
            EXPECT_EQ(replaced.status, 0) << what;
            EXPECT_EQ(replaced.out, bigEndian ? be(c.replaced) : le(c.replaced)) << what;
            EXPECT_NE(replaced.err.find("replaced with U+FFFD"), std::string::npos) << what;
        }
    }
    // A whole pair is one character, wherever the pieces of the stream split it.
    const std::string pair = le(u"mir \xD83D\xDE00");
    const Result whole = ConvertThroughPipe({"convert"}, pair, 1);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, le(u"мир \xD83D\xDE00"));
}

} // namespace
} // namespace zelvano::cli
