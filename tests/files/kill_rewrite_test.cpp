// SPDX-License-Identifier: GPL-3.0-or-later
// A process killed at any moment of a content rewrite leaves the file either untouched or
// completely converted, never truncated or half-written.
#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/core/unicode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zelvano::files {
namespace {

using testing::TempTree;

// Runs the content step on `path` in a child process; kills it after `delay` unless negative.
// Returns true when the child was killed before it finished.
bool RewriteInChild(const std::string& path, std::chrono::microseconds delay) {
    const pid_t child = ::fork();
    if (child == 0) {
        FileTranslationRequest request;
        request.path = path;
        request.entry = true;
        const bool done = TranslatePath(request, testing::TestSettings());
        ::_exit(done ? 0 : 1);
    }
    if (delay.count() >= 0) {
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

TEST(KillDuringRewrite, FileIsEitherUntouchedOrCompletelyConverted) {
    std::mt19937 rng(5);
    const std::u16string pieces[] = {u"dom ", u"mama ", u"shshsh ", u"xyz ", u"\n"};
    std::u16string text;
    while (text.size() < 4'000'000)
        text += pieces[rng() % std::size(pieces)];
    const std::string original = core::Utf16ToUtf8(text);
    const std::string converted = core::Utf16ToUtf8(core::Convert(
        text, core::Direction::TopToBottom, testing::TestProfile(), core::ConversionSwitches{.useIgnore = false}));
    ASSERT_NE(original, converted);

    TempTree tree;
    tree.Write("f/big.txt", original);
    const std::string path = tree.Path("f/big.txt");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(RewriteInChild(path, std::chrono::microseconds(-1)));
    const auto full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(tree.Read("f/big.txt"), converted);

    int untouched = 0;
    int completed = 0;
    for (int round = 0; round < 30; ++round) {
        tree.Write("f/big.txt", original);
        // Half the rounds anywhere in the run, half around its end, where the new content
        // is put in place.
        const auto span = static_cast<unsigned>(full.count());
        const auto delay = std::chrono::microseconds(round % 2 == 0 ? rng() % (span * 11 / 10 + 1)
                                                                    : span * 8 / 10 + rng() % (span * 4 / 10 + 1));
        RewriteInChild(path, delay);
        const std::string now = tree.Read("f/big.txt");
        if (now == original) {
            ++untouched;
        } else if (now == converted) {
            ++completed;
        } else {
            FAIL() << "round " << round << ": " << now.size() << " bytes, neither the old nor the new content";
        }
        // A killed run may leave a named temporary file behind (only in the instant between
        // naming it and renaming it over the original); it never replaces the file itself.
        for (const auto& entry : std::filesystem::directory_iterator(tree.Path("f"))) {
            if (entry.path().filename() != "big.txt")
                std::filesystem::remove(entry.path());
        }
    }
    EXPECT_GT(untouched, 0);
    RecordProperty("untouched", untouched);
    RecordProperty("completed", completed);
}

} // namespace
} // namespace zelvano::files
