// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded random input for the two profile readers: random bytes, truncated UTF-16, a lone
// FF FE, huge lines, sections in any order, lines without CR LF, random registry values.
// Every input must end, read nothing outside its buffer (this test also runs under
// AddressSanitizer), and give a profile that the repair rules explain.
#include "temp_dir.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/unicode.h"
#include "zelvano/platform/registry_store.h"
#include "zelvano/storage/profile_format.h"
#include "zelvano/storage/profile_storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace zelvano::storage {
namespace {

using platform::RegistryStore;
using platform::ValueType;

int Cases(int fallback) {
    const char* n = std::getenv("ZELVANO_FUZZ_CASES");
    return n != nullptr ? std::max(1, std::atoi(n)) : fallback;
}

const std::u16string_view kTokens[] = {u"[Lang]",     u"[Translation]",
                                       u"[Ignore]",   u"[IgnoreText]",
                                       u"\r\n",       u"\r\n",
                                       u"\r\n",       u"\n",
                                       u"\r",         u" -> ",
                                       u" <- ",       u" -> <- ",
                                       u"=",          u"LangTop",
                                       u"LangBottom", u"BeginTop",
                                       u"EndTop",     u"BeginBottom",
                                       u"EndBottom",  u"[",
                                       u"]",          u"a",
                                       u"sh",         u"ш",
                                       u"**",         u" ",
                                       u"\0",         u"\xD800",
                                       u"\xFFFF",     u"[x]"};

// Text made of the format's own pieces, so sections, keys and separators meet in every order.
std::u16string TokenText(std::mt19937& rng) {
    std::u16string text;
    const int count = std::uniform_int_distribution<int>(0, 80)(rng);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kTokens) - 1);
    for (int i = 0; i < count; ++i) {
        if (rng() % 200 == 0)
            text.append(std::size_t{20000} + rng() % 50000, u'x'); // a huge line
        text += kTokens[pick(rng)];
    }
    return text;
}

std::string RandomBytes(std::mt19937& rng, std::size_t maxLength) {
    std::string bytes(rng() % (maxLength + 1), '\0');
    for (auto& b : bytes)
        b = static_cast<char>(rng());
    return bytes;
}

// One file's bytes, in one of the forms a profile file may come in, or broken.
std::string RandomFile(std::mt19937& rng) {
    switch (rng() % 7) {
    case 0:
        return RandomBytes(rng, 600);
    case 1:
        return "\xFF\xFE" + RandomBytes(rng, 600);
    case 2:
        return "\xFF\xFE";
    case 3: { // truncated UTF-16
        std::string bytes = "\xFF\xFE" + Utf16LeBytes(TokenText(rng));
        bytes.resize(rng() % (bytes.size() + 1));
        return bytes;
    }
    case 4:
        return "\xFF\xFE" + Utf16LeBytes(TokenText(rng));
    case 5:
        return core::Utf16ToUtf8(TokenText(rng));
    default: { // 8-bit text with random high bytes mixed in
        std::string bytes = core::Utf16ToUtf8(TokenText(rng));
        for (auto& b : bytes) {
            if (rng() % 16 == 0)
                b = static_cast<char>(0x80 | rng());
        }
        return bytes;
    }
    }
}

// The repaired profile is explained by the reader's result: each unread part is the slot's
// built-in part; each read list is non-empty and made of lines the text holds.
void ExpectExplained(std::size_t slot, ProfileParts unread, const core::Profile& p, std::u16string_view text,
                     const std::string& what) {
    const core::Profile& builtin = core::BuiltinProfile(slot);
    ASSERT_LE(unread, ProfilePart::All) << what;
    if ((unread & ProfilePart::Languages) != 0) {
        EXPECT_EQ(p.LangTop, builtin.LangTop) << what;
        EXPECT_EQ(p.LangBottom, builtin.LangBottom) << what;
    }
    if ((unread & ProfilePart::Translation) != 0) {
        EXPECT_EQ(p.translation, builtin.translation) << what;
    } else {
        for (const auto& pair : p.translation) {
            EXPECT_TRUE(pair.directions >= 1 && pair.directions <= 3) << what;
            EXPECT_NE(text.find(FormatPairLine(pair)), std::u16string_view::npos) << what;
        }
    }
    if ((unread & ProfilePart::IgnoreMarkers) != 0) {
        EXPECT_EQ(p.markers, builtin.markers) << what;
    }
    if ((unread & ProfilePart::IgnoreText) != 0) {
        EXPECT_EQ(p.ignoreText, builtin.ignoreText) << what;
    } else {
        for (const auto& entry : p.ignoreText) {
            EXPECT_TRUE(entry.directions >= 1 && entry.directions <= 3) << what;
            EXPECT_NE(text.find(FormatIgnoreTextLine(entry)), std::u16string_view::npos) << what;
        }
    }
}

TEST(ProfileReaderFuzz, FileReaderOnRandomInput) {
    std::mt19937 rng(6001);
    const int cases = Cases(3000);
    for (int i = 0; i < cases; ++i) {
        const std::string file = RandomFile(rng);
        // An exactly sized heap copy, so a read past its end is caught by the sanitizer.
        const auto buffer = std::make_unique<char[]>(file.size());
        std::copy(file.begin(), file.end(), buffer.get());
        const std::u16string text = DecodeProfileFile(std::string_view(buffer.get(), file.size()), "CP1251");
        ASSERT_EQ(text.find(u'\0'), std::u16string::npos);
        core::Profile p;
        const ProfileParts unread = ReadProfileText(text, p);
        if (text.find(u"[Translation]") == std::u16string::npos) {
            EXPECT_NE(unread & ProfilePart::Translation, 0u);
        }
        if (text.find(u"[Lang]") != std::u16string::npos) {
            EXPECT_EQ(unread & ProfilePart::Languages, 0u);
        }
        const std::size_t slot = static_cast<std::size_t>(i) % core::kProfileSlotCount;
        RepairProfile(slot, unread, p);
        ExpectExplained(slot, unread, p, text, "case " + std::to_string(i));
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(ProfileReaderFuzz, FileReaderThroughFiles) {
    std::mt19937 rng(6002);
    testing::TempDir dir;
    const int cases = Cases(3000) / 10;
    for (int i = 0; i < cases; ++i) {
        const std::string file = RandomFile(rng);
        dir.Write("fuzz.ini", file);
        core::Profile p = core::BuiltinProfile(5);
        const ImportResult result = ImportProfile((dir / "fuzz").string(), 5, p, "CP1251");
        core::Profile direct;
        const ProfileParts unread = ReadProfileText(DecodeProfileFile(file, "CP1251"), direct);
        EXPECT_EQ(result == ImportResult::CannotImport, file.empty() || unread == ProfilePart::All) << i;
        if (result == ImportResult::CannotImport) {
            EXPECT_EQ(p, core::BuiltinProfile(5)) << i;
        }
    }
}

TEST(ProfileReaderFuzz, RegistryReaderOnRandomValues) {
    std::mt19937 rng(6003);
    testing::TempDir dir;
    auto store = RegistryStore::Open(dir / "registry.db", RegistryStore::Mode::ReadWrite).store;
    ASSERT_TRUE(store);
    const int cases = Cases(3000) / 10;
    const char* subkeys[] = {"Lang", "Translation", "Ignore", "IgnoreText", "Other"};
    const char* names[] = {"0",      "1",           "2",         "3", "LangTop", "LangBottom", "BeginTop",
                           "EndTop", "BeginBottom", "EndBottom", "",  "00",      "-1"};
    const ValueType types[] = {ValueType::String, ValueType::ExpandString, ValueType::Binary, ValueType::Dword};
    for (int i = 0; i < cases; ++i) {
        RegistryStore::Transaction transaction(*store); // never committed: each case starts empty
        const auto app = *store->CreateKey(RegistryStore::kRoot, "Software\\Orlaso\\Zelvano");
        const auto profile = *store->CreateKey(app, "Fuzz");
        std::u16string allText;
        for (const char* sub : subkeys) {
            if (rng() % 4 == 0)
                continue;
            const auto key = *store->CreateKey(profile, sub);
            const int values = static_cast<int>(rng() % 8);
            for (int v = 0; v < values; ++v) {
                std::string data = rng() % 2 == 0 ? RandomBytes(rng, 40) : Utf16LeBytes(TokenText(rng).substr(0, 60));
                if (rng() % 3 == 0)
                    data.resize(data.size() | 1); // an odd length
                store->SetValue(key, names[rng() % std::size(names)], types[rng() % std::size(types)], data);
                allText += UnitsFromUtf16Le(data) + u'\n';
            }
        }
        core::Profile p;
        const ProfileParts unread = ReadProfileRegistry(*store, app, "FUZZ", p);
        const std::size_t slot = static_cast<std::size_t>(i) % core::kProfileSlotCount;
        RepairProfile(slot, unread, p);
        ExpectExplained(slot, unread, p, allText, "registry case " + std::to_string(i));
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
} // namespace zelvano::storage
