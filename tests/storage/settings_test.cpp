// SPDX-License-Identifier: GPL-3.0-or-later
// The options record: its stored image, byte for byte, and its defaults.
#include "zelvano/storage/settings.h"

#include <gtest/gtest.h>

namespace zelvano::storage {
namespace {

std::uint32_t U32At(const std::string& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return v;
}

TEST(Settings, DefaultImageHasTheDocumentedBytes) {
    const std::string image = SettingsBytes(Settings{});
    ASSERT_EQ(image.size(), 308u);
    struct Field {
        std::size_t offset;
        std::uint32_t value;
    };
    const Field fields[] = {
        {0, 0},
        {4, 0},
        {8, 0},
        {12, 1},
        {16, 0},
        {44, 0},
        {48, 1},
        {52, 1},
        {56, 1},
        {60, 0},
        {64, 0},
        {68, 1},
        {72, 1},
        {76, 1},
        {80, 0},
        {84, 1},
        {88, 0},
        {92, 1},
        {96, 0},
        {300, 0},
        {304, 1},
        // fonts: height, width, escapement, orientation, weight
        {100, static_cast<std::uint32_t>(-14)},
        {104, 0},
        {116, 400},
        {160, static_cast<std::uint32_t>(-14)},
        {176, 400},
        {220, static_cast<std::uint32_t>(-10)},
        {236, 400},
        // hot keys: virtual key in the low half, modifiers (control 2 + shift 4) in the high half
        {280, 'X' | (6u << 16)},
        {284, 'C' | (6u << 16)},
        {288, 'Z' | (6u << 16)},
        {292, 'S' | (6u << 16)},
        {296, 'D' | (6u << 16)},
    };
    for (const auto& f : fields)
        EXPECT_EQ(U32At(image, f.offset), f.value) << "offset " << f.offset;
    for (std::size_t font : {100u, 160u, 220u}) {
        EXPECT_EQ(image.substr(font + 20, 8), std::string(8, '\0'));
        EXPECT_EQ(image.substr(font + 28, 32), std::string("Verdana") + std::string(25, '\0'));
    }
}

TEST(Settings, ImageRoundTripsOnlyAtExactSize) {
    Settings s;
    s.currentProfile = 7;
    s.windowPlacement.length = 44;
    s.windowPlacement.normalRight = -5;
    s.topFont.italic = 1;
    s.detailsFont.SetFaceName("DejaVu Sans Mono");
    s.hotKeys[kHotKeyShowHide] = {0x70, core::kHotKeyAlt};
    s.loadOnStartUp = kStartUpHidden;
    const std::string image = SettingsBytes(s);
    EXPECT_EQ(SettingsFromBytes(image), s);
    EXPECT_EQ(image[100 + 20], 1);
    EXPECT_EQ(U32At(image, 292), 0x70u | (1u << 16));
    EXPECT_FALSE(SettingsFromBytes(image.substr(0, 307)));
    EXPECT_FALSE(SettingsFromBytes(image + '\0'));
}

TEST(Settings, FaceNameIsCutWithoutSplittingACharacter) {
    LogFontA font;
    font.SetFaceName(std::string(30, 'a') + "жж");
    EXPECT_EQ(font.FaceNameText(), std::string(30, 'a')); // 31 bytes would split the first ж
    EXPECT_EQ(font.faceName[31], '\0');
}

TEST(Settings, StorageDefaultsAndLanguages) {
    const StorageSettings s;
    EXPECT_EQ(s.textStorage, kStoreInRegistry);
    EXPECT_EQ(s.profilesStorage, kStoreInRegistry);
    EXPECT_EQ(s.textNames[0], "TopText.txt");
    EXPECT_EQ(s.textNames[1], "BottomText.txt");
    EXPECT_EQ(s.profileNames[0], "Standard");
    EXPECT_EQ(s.profileNames[6], "KOI8-R-Win");
    EXPECT_EQ(s.profileNames[9], "User2");
    EXPECT_TRUE(IsKnownLanguage(0x0409));
    EXPECT_TRUE(IsKnownLanguage(0x1419));
    EXPECT_FALSE(IsKnownLanguage(0));
    const SettingsChanges c = SettingsChanges::AtLoad();
    EXPECT_FALSE(c.controlsChanged);
    EXPECT_TRUE(c.hotKeysChanged);
    EXPECT_TRUE(c.fontsChanged);
    EXPECT_FALSE(c.languageChanged);
    EXPECT_EQ(sizeof(SettingsChanges), 14u);
}

} // namespace
} // namespace zelvano::storage
