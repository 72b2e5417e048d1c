// SPDX-License-Identifier: GPL-3.0-or-later
// The engine against the plain reference, ICU's transliterators and glibc iconv, on the
// same texts in the same run. bench/run_engine.sh turns the medians into ratios.
#include "bench_text.h"
#include "naive_engine.h"

#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/engine.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <memory>
#include <unicode/utrans.h>
#include <vector>

namespace zelvano::bench {
namespace {

const core::Profile& Standard() {
    return core::BuiltinProfile(0);
}

const std::u16string& Source(core::Direction d) {
    return d == core::Direction::TopToBottom ? Latin8MB() : Cyrillic8MB();
}

void SetCounters(benchmark::State& state, std::size_t characters) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(characters));
    state.counters["chars"] = static_cast<double>(characters);
}

void BM_Engine(benchmark::State& state, core::Direction d) {
    const auto& text = Source(d);
    for (auto _ : state) {
        auto out = core::Convert(text, d, Standard(), core::ConversionSwitches{});
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, text.size());
}

void BM_Reference(benchmark::State& state, core::Direction d) {
    const auto& text = Source(d);
    for (auto _ : state) {
        auto out = testing::NaiveConvert(text, d, Standard(), core::ConversionSwitches{});
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, text.size());
}

// ICU's transliterator fed as its own command-line tool, uconv -x, feeds it: one line at
// a time (a line is a paragraph of this text), each copied into a buffer reused for the
// whole text and transliterated in place by utrans_transUChars. Given the whole text as
// one string ICU slows down far beyond linear, which no user of it meets.
void BM_Icu(benchmark::State& state, core::Direction d) {
    const auto& text = Source(d);
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string id = d == core::Direction::TopToBottom ? u"Latin-Russian/BGN" : u"Russian-Latin/BGN";
    UTransliterator* t = utrans_openU(id.c_str(), -1, UTRANS_FORWARD, nullptr, 0, nullptr, &status);
    if (U_FAILURE(status) || t == nullptr) {
        state.SkipWithError("ICU transliterator not available");
        return;
    }
    std::vector<UChar> buffer(4096);
    std::u16string out;
    out.reserve(text.size() * 2);
    for (auto _ : state) {
        out.clear();
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t newline = text.find(u'\n', start);
            const std::size_t end = newline == std::u16string::npos ? text.size() : newline + 1;
            const auto length = static_cast<int32_t>(end - start);
            for (;;) {
                if (buffer.size() < static_cast<std::size_t>(length))
                    buffer.resize(static_cast<std::size_t>(length) * 2);
                std::copy(text.begin() + static_cast<std::ptrdiff_t>(start),
                          text.begin() + static_cast<std::ptrdiff_t>(end), buffer.begin());
                int32_t textLength = length;
                int32_t limit = length;
                status = U_ZERO_ERROR;
                utrans_transUChars(t, buffer.data(), &textLength, static_cast<int32_t>(buffer.size()), 0, &limit,
                                   &status);
                if (status == U_BUFFER_OVERFLOW_ERROR) {
                    buffer.resize(static_cast<std::size_t>(textLength) * 2);
                    continue;
                }
                out.append(buffer.data(), static_cast<std::size_t>(textLength));
                break;
            }
            start = end;
        }
        benchmark::DoNotOptimize(out.data());
    }
    utrans_close(t);
    SetCounters(state, text.size());
}

// A table lookup per character: the CP1251 bytes of the same text widened to UTF-16.
void BM_Iconv(benchmark::State& state, core::Direction d) {
    const auto& text = Source(d);
    iconv_t toCp1251 = iconv_open("CP1251", "UTF-16LE");
    std::string bytes(text.size(), '\0');
    {
        char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
        std::size_t inLeft = text.size() * 2;
        char* out = bytes.data();
        std::size_t outLeft = bytes.size();
        while (inLeft > 0 && iconv(toCp1251, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
            in += 2; // a character CP1251 lacks: leave a zero byte
            inLeft -= 2;
            ++out;
            --outLeft;
        }
    }
    iconv_close(toCp1251);
    iconv_t toUtf16 = iconv_open("UTF-16LE", "CP1251");
    for (auto _ : state) {
        std::u16string out(bytes.size(), u'\0');
        char* in = bytes.data();
        std::size_t inLeft = bytes.size();
        char* o = reinterpret_cast<char*>(out.data());
        std::size_t oLeft = out.size() * 2;
        iconv(toUtf16, nullptr, nullptr, nullptr, nullptr);
        iconv(toUtf16, &in, &inLeft, &o, &oLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(toUtf16);
    SetCounters(state, bytes.size());
}

// A pane's worth of text: the index is built in every call.
void BM_PaneText(benchmark::State& state, core::Direction d) {
    const std::u16string text = Source(d).substr(0, 2000);
    for (auto _ : state) {
        auto out = core::Convert(text, d, Standard(), core::ConversionSwitches{});
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, text.size());
}

// The same text as the pane converts it on a keystroke: the conversion kept for the
// profile, direction and switches is looked up (the profile's rows compared) and applied.
void BM_PaneTextKept(benchmark::State& state, core::Direction d) {
    const std::u16string text = Source(d).substr(0, 2000);
    core::ConversionCache conversions;
    for (auto _ : state) {
        auto out = conversions.For(Standard(), d, core::ConversionSwitches{}).Convert(text);
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, text.size());
}

constexpr auto T2B = core::Direction::TopToBottom;
constexpr auto B2T = core::Direction::BottomToTop;

BENCHMARK_CAPTURE(BM_Engine, TopToBottom, T2B)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine, BottomToTop, B2T)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Iconv, TopToBottom, T2B)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Iconv, BottomToTop, B2T)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Icu, TopToBottom, T2B)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Icu, BottomToTop, B2T)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Reference, TopToBottom, T2B)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Reference, BottomToTop, B2T)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PaneText, TopToBottom, T2B)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaneText, BottomToTop, B2T)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaneTextKept, TopToBottom, T2B)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaneTextKept, BottomToTop, B2T)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zelvano::bench

BENCHMARK_MAIN();
