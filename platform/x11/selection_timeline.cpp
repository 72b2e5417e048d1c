// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection_timeline.h"

namespace zelvano::platform {
namespace {

bool After(std::optional<std::uint32_t> time, std::uint32_t reference) {
    return time && static_cast<std::int32_t>(*time - reference) > 0;
}

} // namespace

void SelectionTimeline::OwnerChanged(std::uint32_t time) {
    ownerChanged_ = time;
}

void SelectionTimeline::KeyPressed(std::uint32_t time, std::uint8_t keycode) {
    if (keysDown_.test(keycode))
        return;
    keysDown_.set(keycode);
    if (keys_.modifiers.test(keycode))
        return;
    if (keys_.copyOrSelectAll.test(keycode) && (keysDown_ & keys_.control).any())
        return;
    keyBeforeLast_ = lastKey_;
    lastKey_ = time;
}

void SelectionTimeline::KeyReleased(std::uint8_t keycode) {
    keysDown_.reset(keycode);
}

void SelectionTimeline::ButtonPressed(std::uint32_t time, std::uint32_t button) {
    if (button >= 4 && button <= 7)
        return;
    lastButton_ = time;
}

SelectionAge SelectionTimeline::Age() const {
    if (!ownerChanged_)
        return SelectionAge::Unknown;
    if (After(lastButton_, *ownerChanged_) || After(keyBeforeLast_, *ownerChanged_))
        return SelectionAge::Stale;
    return SelectionAge::Current;
}

} // namespace zelvano::platform
