// SPDX-License-Identifier: GPL-3.0-or-later
// uchardet and ICU's charset detector side by side on the corpus of the code page test, and
// what Zelvano answers (uchardet's guess narrowed and checked, CP1252 as the locale's code
// page): per encoding and size the share read back as the text it is, and the time per text.
//
//   build/bench/files/zelvano_code_page_compare [TEXTS_PER_CLASS]   (default 200)

#include "code_page_corpus.h"

#include "zelvano/core/unicode.h"
#include "zelvano/platform/code_page_detection.h"
#include "zelvano/platform/legacy_codepage.h"

#include <unicode/ucsdet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using namespace zelvano;

// The answers of the detectors, in their own spelling, read back as the corpus test reads.
std::u16string Decode(const std::string& bytes, std::string name) {
    if (name.empty())
        return {};
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "MAC-CYRILLIC")
        name = "MACCYRILLIC";
    return test::DecodeAs(bytes, name).value_or(std::u16string());
}

struct Tally {
    std::size_t right = 0;
    std::size_t all = 0;
};

} // namespace

int main(int argc, char** argv) {
    const std::size_t perClass = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    std::string error;
    const auto corpus = test::BuildCorpus(perClass, error);
    if (corpus.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    platform::CodePageDetector detector;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* icu = ucsdet_open(&status);
    if (U_FAILURE(status))
        return 1;

    const char* names[] = {"uchardet", "ICU", "Zelvano"};
    std::map<std::string, std::map<std::string, Tally>> tallies[3];
    double seconds[3] = {};
    for (const auto& sample : corpus) {
        std::string answers[3];
        auto start = std::chrono::steady_clock::now();
        answers[0] = detector.RawGuess(sample.bytes);
        auto end = std::chrono::steady_clock::now();
        seconds[0] += std::chrono::duration<double>(end - start).count();

        start = std::chrono::steady_clock::now();
        status = U_ZERO_ERROR;
        ucsdet_setText(icu, sample.bytes.data(), static_cast<int32_t>(sample.bytes.size()), &status);
        const UCharsetMatch* match = ucsdet_detect(icu, &status);
        answers[1] = U_SUCCESS(status) && match != nullptr ? ucsdet_getName(match, &status) : "";
        end = std::chrono::steady_clock::now();
        seconds[1] += std::chrono::duration<double>(end - start).count();

        start = std::chrono::steady_clock::now();
        answers[2] = test::DecideEncoding(detector, sample.bytes, "CP1252");
        end = std::chrono::steady_clock::now();
        seconds[2] += std::chrono::duration<double>(end - start).count();

        for (int d = 0; d < 3; ++d) {
            Tally& tally = tallies[d][sample.language + " " + sample.encoding][sample.size];
            ++tally.all;
            // Pure ASCII is right in any 8-bit reading, and so is no answer for it.
            const bool ascii = sample.encoding == "ASCII" && answers[d].empty();
            if (ascii || Decode(sample.bytes, answers[d]) == sample.text)
                ++tally.right;
        }
    }
    ucsdet_close(icu);

    std::printf("%zu texts; share read back right (uchardet / ICU / Zelvano)\n", corpus.size());
    std::printf("%-16s %22s %22s %22s %22s\n", "text", "50 B", "200 B", "2000 B", "album tags");
    for (const auto& [name, bySize] : tallies[0]) {
        std::printf("%-16s", name.c_str());
        for (const char* size : {"50", "200", "2000", "tags"}) {
            if (!bySize.contains(size)) {
                std::printf(" %22s", "-");
                continue;
            }
            char cell[64];
            int at = 0;
            for (int d = 0; d < 3; ++d) {
                const Tally& t = tallies[d].at(name).at(size);
                at += std::snprintf(cell + at, sizeof cell - static_cast<std::size_t>(at), d ? " /%3.0f" : "%3.0f",
                                    100.0 * static_cast<double>(t.right) / static_cast<double>(t.all));
            }
            std::printf(" %22s", cell);
        }
        std::printf("\n");
    }
    for (int d = 0; d < 3; ++d)
        std::printf("%-9s %.1f us a text\n", names[d], 1e6 * seconds[d] / static_cast<double>(corpus.size()));
    return 0;
}
