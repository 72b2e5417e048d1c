// zelvano-cli convert reading a pipe, which cannot be read twice: the input is spooled so
// a bad byte late in the stream still leaves the output empty.
#include "cli_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace zelvano::cli {
namespace {

using testing::Result;

Result ConvertThroughPipe(const std::vector<std::string>& args, const std::string& input) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&input, fd = fds[1]] {
        std::size_t at = 0;
        while (at < input.size()) {
            // Small, uneven writes: the reader sees the text in many short pieces.
            const std::size_t n = std::min<std::size_t>(input.size() - at, 1 + at % 4093);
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
    std::string data;
    std::rewind(out);
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0)
        data.append(buffer, n);
    std::fclose(out);
    return {status, data, err.str()};
}

std::string Repeat(const std::string& s, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += s;
    return out;
}

TEST(CliConvertPipe, LongInputConvertsLikeShortPieces) {
    const std::string input = Repeat("Shhuka i schuka, ja idu domojj; ", 20000);
    const Result r = ConvertThroughPipe({"convert", "-p", "GOST"}, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Repeat("Щука и счука, я иду домой; ", 20000));
}

TEST(CliConvertPipe, InvalidByteLateInTheStreamWritesNothing) {
    const std::string input = Repeat("mir ", 300000) + "\xC3" + "mir";
    const Result r = ConvertThroughPipe({"convert"}, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zelvano-cli: standard input: invalid UTF-8 at byte offset 1200000\n");
}

TEST(CliConvertPipe, AutoDirectionIsDecidedByTheFirstCharacterOfTheStream) {
    const Result r = ConvertThroughPipe({"convert", "--auto"}, Repeat("Щука ", 100000));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Repeat("SCH'uka ", 100000));
}

} // namespace
} // namespace zelvano::cli
