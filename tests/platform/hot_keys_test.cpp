// SPDX-License-Identifier: GPL-3.0-or-later
// Hot-key registration order.
#include "zelvano/platform/hot_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace zelvano::platform {
namespace {

// Records every call; refuses the chords in `taken`, as a key another program holds.
class FakeHotKeyService final : public HotKeyService {
public:
    bool GlobalHotKeysAvailable() const override { return true; }
    void Press(int id) const { Activate(id); }

    std::vector<std::string> calls;
    std::set<std::uint16_t> taken;

protected:
    bool Register(int id, const core::HotKeyBinding& chord) override {
        calls.push_back("register " + std::to_string(id) + " " + std::to_string(chord.virtualKey) + "/" +
                        std::to_string(chord.modifiers));
        return taken.count(chord.virtualKey) == 0;
    }
    void Unregister(int id) override { calls.push_back("unregister " + std::to_string(id)); }
};

TEST(HotKeyService, UnregistersAllThenRegistersSetSlotsInOrder) {
    FakeHotKeyService service;
    service.taken = {'C'};
    const std::array<core::HotKeyBinding, kHotKeySlotCount> chords = {{
        {'X', core::kHotKeyControl | core::kHotKeyShift},
        {'C', core::kHotKeyControl | core::kHotKeyShift},
        {0, 0}, // not set: never registered
        {'Q', core::kHotKeyWin | core::kHotKeyShift},
        {0x70, 0},
    }};
    const auto registered = service.RegisterAll(chords);
    EXPECT_EQ(service.calls,
              (std::vector<std::string>{"unregister 1000", "unregister 1001", "unregister 1002", "unregister 1003",
                                        "unregister 1004", "register 1000 88/6", "register 1001 67/6",
                                        "register 1003 81/12", "register 1004 112/0"}));
    EXPECT_EQ(registered, (std::array<bool, kHotKeySlotCount>{true, false, false, true, true}));

    std::vector<int> pressed;
    service.SetActivationHandler([&](int id) { pressed.push_back(id); });
    service.Press(1004);
    EXPECT_EQ(pressed, std::vector<int>{1004});
}

// Settings of another version may hold a key without Ctrl, Alt or Super; taken for the
// whole desktop, a bare Esc would close no dialog anywhere.
TEST(HotKeyService, BareKeysAreNeverRegistered) {
    struct Case {
        core::HotKeyBinding chord;
        bool registered;
    };
    const Case cases[] = {
        {{0x1B, 0}, false},                  // Esc
        {{'X', 0}, false},                   // a letter
        {{'X', core::kHotKeyShift}, false},  // Shift only types a capital
        {{0x0D, core::kHotKeyShift}, false}, // Shift+Return
        {{0, core::kHotKeyAlt}, false},      // modifiers without a key
        {{0x70, 0}, true},                   // F1
        {{0x7B, core::kHotKeyShift}, true},  // Shift+F12
        {{0x7C, 0}, false},                  // F13: only F1 to F12 may stand alone
        {{0x1B, core::kHotKeyAlt}, true},    // Alt+Esc
        {{'X', core::kHotKeyControl}, true},
        {{'X', core::kHotKeyWin}, true}, // Super+X
    };
    for (const Case& c : cases) {
        FakeHotKeyService service;
        std::array<core::HotKeyBinding, kHotKeySlotCount> chords{};
        chords[2] = c.chord;
        const auto registered = service.RegisterAll(chords);
        EXPECT_EQ(registered[2], c.registered) << "vk " << c.chord.virtualKey << " modifiers " << c.chord.modifiers;
        EXPECT_EQ(service.calls.size(), c.registered ? 6u : 5u);
    }
}

TEST(HotKeyService, SuspendedKeysAreReleasedAndTheNewestChordsComeBack) {
    FakeHotKeyService service;
    std::vector<int> pressed;
    service.SetActivationHandler([&](int id) { pressed.push_back(id); });
    std::array<core::HotKeyBinding, kHotKeySlotCount> chords{};
    chords[0] = {'X', core::kHotKeyControl | core::kHotKeyShift};
    chords[3] = {'S', core::kHotKeyControl | core::kHotKeyShift};
    service.RegisterAll(chords);

    service.calls.clear();
    service.SetSuspended(true);
    EXPECT_TRUE(service.Suspended());
    EXPECT_EQ(service.calls, (std::vector<std::string>{"unregister 1000", "unregister 1001", "unregister 1002",
                                                       "unregister 1003", "unregister 1004"}));
    // A press already on its way when the keys were released does nothing.
    service.Press(1000);
    EXPECT_TRUE(pressed.empty());
    // Suspending twice releases nothing more.
    service.calls.clear();
    service.SetSuspended(true);
    EXPECT_TRUE(service.calls.empty());

    // Options applied meanwhile are kept for later, not registered now.
    chords[0] = {};
    chords[3] = {'X', core::kHotKeyControl | core::kHotKeyShift};
    EXPECT_EQ(service.RegisterAll(chords), (std::array<bool, kHotKeySlotCount>{}));
    EXPECT_EQ(std::count_if(service.calls.begin(), service.calls.end(),
                            [](const std::string& call) { return call.starts_with("register"); }),
              0);

    service.calls.clear();
    service.SetSuspended(false);
    EXPECT_FALSE(service.Suspended());
    EXPECT_EQ(service.calls, (std::vector<std::string>{"unregister 1000", "unregister 1001", "unregister 1002",
                                                       "unregister 1003", "unregister 1004", "register 1003 88/6"}));
    service.Press(1003);
    EXPECT_EQ(pressed, std::vector<int>{1003});
}

} // namespace
} // namespace zelvano::platform
