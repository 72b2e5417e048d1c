// SPDX-License-Identifier: GPL-3.0-or-later
// The input method's work for one key event: TypingSession::ProcessKey, from the key to
// the commit and pre-edit handed to the input context, timed key by key while Latin prose
// is typed through a profile of 10,000 pairs (the Standard profile's rows first, then
// generated ones, so that keys of up to five letters overlap what is typed). Enter ends
// each paragraph, as a user types; a second run types one line of 4,000 characters with
// no Enter, where each key converts the most text. Prints the median, 99th percentile and
// the slowest key of each run, and the time taken to build the conversion for the profile
// (paid once, when the profile is chosen or changed).
//
// Usage: typing_bench [KEYS] [PAIRS]

#include "bench_text.h"
#include "typing_session.h"

#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zelvano;
using Clock = std::chrono::steady_clock;

// Keeps what it is handed, as a client keeps the text, so that nothing is optimised away.
class CountingContext final : public ibus::InputContext {
public:
    void Commit(std::u16string_view text) override { committed += text.size(); }
    void ShowPreedit(std::u16string_view text) override { preedit = text.size(); }
    std::size_t committed = 0;
    std::size_t preedit = 0;
};

core::Profile LargeProfile(std::size_t pairs) {
    core::Profile profile = core::BuiltinProfileSet().profiles[0];
    std::mt19937 rng(9303);
    std::uniform_int_distribution<int> length(2, 5);
    std::uniform_int_distribution<int> letter(0, 25);
    std::uniform_int_distribution<int> cyrillic(0x430, 0x44f);
    while (profile.translation.size() < pairs) {
        core::TranslationPair pair;
        const int n = length(rng);
        for (int i = 0; i < n; ++i)
            pair.top.push_back(static_cast<char16_t>(u'a' + letter(rng)));
        for (int i = 0; i < n; ++i)
            pair.bottom.push_back(static_cast<char16_t>(cyrillic(rng)));
        pair.directions = core::kBothDirections;
        profile.translation.push_back(std::move(pair));
    }
    return profile;
}

struct Figures {
    double median = 0;
    double p99 = 0;
    double slowest = 0;
};

Figures Summarise(std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    return {at(0.5), at(0.99), micros.back()};
}

constexpr std::uint32_t kKeyReturn = 0xff0d;

double ThreadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Times {
    std::vector<double> wall; // µs per key
    std::vector<double> cpu;  // µs of this thread's processor time per key
};

// Types `text` key by key; a line break is the Return key.
Times TypeText(ibus::TypingSession& session, std::u16string_view text) {
    Times times;
    times.wall.reserve(text.size());
    times.cpu.reserve(text.size());
    for (const char16_t c : text) {
        const bool newline = c == u'\n';
        const std::uint32_t keyval = newline ? kKeyReturn : c < 0x80 ? c : 0x01000000u | c;
        const double cpu = ThreadMicros();
        const auto start = Clock::now();
        session.ProcessKey(keyval, newline ? U'\r' : static_cast<char32_t>(c), 0);
        times.wall.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        times.cpu.push_back(ThreadMicros() - cpu);
    }
    return times;
}

// Wall time includes the moments another process had the core (the machine is shared);
// processor time does not.
void Report(const char* name, Times times) {
    const Figures wall = Summarise(times.wall);
    const Figures cpu = Summarise(times.cpu);
    std::printf("%s, %zu keys: p99 %s 0.5 ms\n", name, times.wall.size(), wall.p99 < 500.0 ? "under" : "OVER");
    std::printf("  wall      median %7.2f us  p99 %7.2f us  slowest %8.2f us\n", wall.median, wall.p99, wall.slowest);
    std::printf("  processor median %7.2f us  p99 %7.2f us  slowest %8.2f us\n", cpu.median, cpu.p99, cpu.slowest);
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t keys = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
    const std::size_t pairs = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000;
    const core::Profile profile = LargeProfile(pairs);

    // Latin prose, as the Standard profile writes Russian; surrogates and other controls
    // than the line break are not typed.
    std::u16string text = bench::Latin8MB().substr(0, keys);
    std::erase_if(text, [](char16_t c) { return (c < 0x20 && c != u'\n') || (c >= 0xd800 && c < 0xe000); });

    CountingContext context;
    ibus::TypingSession session(context);
    const auto start = Clock::now();
    session.Use(profile, core::Direction::TopToBottom, {});
    const double build = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("profile of %zu pairs: conversion built in %.2f ms\n", profile.translation.size(), build);

    Report("prose, Enter after each paragraph", TypeText(session, text));

    std::u16string line = text;
    std::erase(line, u'\n');
    line.resize(std::min<std::size_t>(line.size(), 4000));
    session.Flush();
    Report("one line of 4,000 keys, no Enter", TypeText(session, line));
    session.Flush();
    std::printf("(%zu characters committed)\n", context.committed);
    return 0;
}
