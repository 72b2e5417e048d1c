// SPDX-License-Identifier: GPL-3.0-or-later
// When PRIMARY still stands for a passage the user has just selected.
#include "selection_timeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zelvano::platform {
namespace {

struct Owner {
    std::uint32_t time;
};
struct Press {
    std::uint32_t time;
    std::uint8_t keycode;
};
struct Release {
    std::uint8_t keycode;
};
struct Button {
    std::uint32_t time;
    std::uint32_t button = 1;
};
using Step = std::variant<Owner, Press, Release, Button>;

constexpr std::uint8_t kControl = 37, kShift = 50, kA = 38, kC = 54, kD = 40, kV = 55, kX = 53, kEnd = 115,
                       kInsert = 118;

SelectionAge AgeAfter(const std::vector<Step>& steps) {
    SelectionTimeline timeline;
    SelectionKeys keys;
    for (const std::uint8_t code : {kControl, kShift})
        keys.modifiers.set(code);
    keys.control.set(kControl);
    for (const std::uint8_t code : {kA, kC, kInsert})
        keys.copyOrSelectAll.set(code);
    timeline.SetKeys(keys);
    for (const Step& step : steps) {
        if (const auto* owner = std::get_if<Owner>(&step))
            timeline.OwnerChanged(owner->time);
        else if (const auto* press = std::get_if<Press>(&step))
            timeline.KeyPressed(press->time, press->keycode);
        else if (const auto* release = std::get_if<Release>(&step))
            timeline.KeyReleased(release->keycode);
        else
            timeline.ButtonPressed(std::get<Button>(step).time, std::get<Button>(step).button);
    }
    return timeline.Age();
}

// The hot key Ctrl+Shift+X, pressed from `time` on.
std::vector<Step> HotKeyAt(std::uint32_t time) {
    return {Press{time, kControl}, Press{time + 1, kShift}, Press{time + 2, kX}};
}

std::vector<Step> Join(std::vector<Step> first, const std::vector<Step>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(SelectionTimeline, APassageIsCurrentUntilAClickOrAKeyLeavesIt) {
    const std::vector<Step> selectAll = {Press{100, kControl}, Press{101, kA}, Release{kA}, Release{kControl},
                                         Owner{105}};
    // Ctrl+`key`, pressed and let go from `time` on.
    const auto chord = [](std::uint32_t time, std::uint8_t key) {
        return std::vector<Step>{Press{time, kControl}, Press{time + 1, key}, Release{key}, Release{kControl}};
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
        SelectionAge expected;
    };
    const std::vector<Case> cases = {
        {"never taken while watched", HotKeyAt(200), SelectionAge::Unknown},
        {"selected, then the hot key", Join(selectAll, HotKeyAt(200)), SelectionAge::Current},
        {"a drag: the press comes before PRIMARY is taken", Join({Button{90}, Owner{120}}, HotKeyAt(200)),
         SelectionAge::Current},
        {"a click since", Join(Join(selectAll, {Button{150}}), HotKeyAt(200)), SelectionAge::Stale},
        {"the wheel since", Join(Join(selectAll, {Button{150, 4}, Button{151, 5}}), HotKeyAt(200)),
         SelectionAge::Current},
        {"typed over", Join(Join(selectAll, {Press{150, kD}, Release{kD}}), HotKeyAt(200)), SelectionAge::Stale},
        {"moved off with End", Join(Join(selectAll, {Press{150, kEnd}, Release{kEnd}}), HotKeyAt(200)),
         SelectionAge::Stale},
        {"modifiers alone since", Join(Join(selectAll, {Press{150, kShift}, Release{kShift}}), HotKeyAt(200)),
         SelectionAge::Current},
        {"copied since", Join(Join(selectAll, chord(150, kC)), HotKeyAt(200)), SelectionAge::Current},
        {"copied with Ctrl+Insert since", Join(Join(selectAll, chord(150, kInsert)), HotKeyAt(200)),
         SelectionAge::Current},
        {"all selected again, unchanged", Join(Join(selectAll, chord(150, kA)), HotKeyAt(200)), SelectionAge::Current},
        {"pasted over since", Join(Join(selectAll, chord(150, kV)), HotKeyAt(200)), SelectionAge::Stale},
        {"c typed over it", Join(Join(selectAll, {Press{150, kC}, Release{kC}}), HotKeyAt(200)), SelectionAge::Stale},
        {"the hot key held until it repeats", Join(Join(selectAll, HotKeyAt(200)), {Press{700, kX}, Press{735, kX}}),
         SelectionAge::Current},
        {"the hot key pressed again: the first conversion replaced the passage",
         Join(Join(Join(selectAll, HotKeyAt(200)), {Release{kX}}), {Press{400, kX}}), SelectionAge::Stale},
        {"selected again after a click", Join(Join(selectAll, {Button{150}, Owner{160}}), HotKeyAt(200)),
         SelectionAge::Current},
        {"a click after the server's clock wrapped", Join({Owner{0xFFFFFF00u}, Button{0x10}}, HotKeyAt(0x20)),
         SelectionAge::Stale},
        {"a click before the clock wrapped", Join({Button{0xFFFFFF00u}, Owner{0x10}}, HotKeyAt(0x20)),
         SelectionAge::Current},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgeAfter(c.steps), c.expected) << c.name;
}

} // namespace
} // namespace zelvano::platform
