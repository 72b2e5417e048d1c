// SPDX-License-Identifier: GPL-3.0-or-later
// The code page detection over a corpus built from Debian's word lists: the share told right
// per encoding and size, printed as a table, against the goals: at 200 bytes and over every
// encoding at least 99 %, album tag groups at least 95 %, and no Latin text ever read as
// Cyrillic.

#include "code_page_corpus.h"

#include "zelvano/core/unicode.h"
#include "zelvano/platform/code_page_detection.h"
#include "zelvano/platform/legacy_codepage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace zelvano::platform {
namespace {

struct Tally {
    std::size_t right = 0;
    std::size_t all = 0;
    double Share() const { return all == 0 ? 1.0 : static_cast<double>(right) / static_cast<double>(all); }
};

TEST(CodePageCorpus, MeetsTheGoalsWithAnEnglishLocale) {
    std::string error;
    const auto corpus = test::BuildCorpus(200, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(corpus.empty());

    platform::CodePageDetector detector;
    // Right means read back as the text it is: KOI8-U text without Ukrainian letters is KOI8-R
    // text, and ISO-8859-1 text is CP1252 text.
    std::map<std::string, std::map<std::string, Tally>> tallies; // language/encoding, size
    std::size_t latinAsCyrillic = 0;
    for (const auto& sample : corpus) {
        const std::string chosen = test::DecideEncoding(detector, sample.bytes, "CP1252");
        const auto decoded = test::DecodeAs(sample.bytes, chosen);
        Tally& tally = tallies[sample.language + " " + sample.encoding][sample.size];
        ++tally.all;
        if (decoded && *decoded == sample.text)
            ++tally.right;
        if (!test::IsCyrillicEncoding(sample.encoding) && test::IsCyrillicEncoding(chosen))
            ++latinAsCyrillic;
    }

    std::printf("%-16s %8s %8s %8s %8s\n", "text", "50", "200", "2000", "tags");
    for (const auto& [name, bySize] : tallies) {
        std::printf("%-16s", name.c_str());
        for (const char* size : {"50", "200", "2000", "tags"}) {
            const auto found = bySize.find(size);
            if (found == bySize.end())
                std::printf(" %8s", "-");
            else
                std::printf(" %7.1f%%", 100.0 * found->second.Share());
        }
        std::printf("\n");
    }

    for (const auto& [name, bySize] : tallies) {
        for (const char* size : {"200", "2000"}) {
            if (const auto found = bySize.find(size); found != bySize.end()) {
                EXPECT_GE(found->second.Share(), 0.99) << name << " at " << size << " bytes";
            }
        }
        if (const auto found = bySize.find("tags"); found != bySize.end()) {
            EXPECT_GE(found->second.Share(), 0.95) << name << " as album tags";
        }
    }
    EXPECT_EQ(latinAsCyrillic, 0u) << "Latin texts read as Cyrillic";
}

} // namespace
} // namespace zelvano::platform
