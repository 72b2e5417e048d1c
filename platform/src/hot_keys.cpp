// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/hot_keys.h"

namespace zelvano::platform {

std::array<bool, kHotKeySlotCount>
HotKeyService::RegisterAll(const std::array<core::HotKeyBinding, kHotKeySlotCount>& chords) {
    chords_ = chords;
    for (int slot = 0; slot < kHotKeySlotCount; ++slot)
        Unregister(kFirstHotKeyId + slot);
    std::array<bool, kHotKeySlotCount> registered{};
    if (suspended_)
        return registered;
    for (int slot = 0; slot < kHotKeySlotCount; ++slot) {
        // Settings written by another version may still hold a bare key (Esc, a letter):
        // taking it would take it from every program on the desktop.
        const core::HotKeyBinding& chord = chords[static_cast<std::size_t>(slot)];
        if (core::IsSystemWideChord(chord))
            registered[static_cast<std::size_t>(slot)] = Register(kFirstHotKeyId + slot, chord);
    }
    return registered;
}

void HotKeyService::SetSuspended(bool suspended) {
    if (suspended == suspended_)
        return;
    if (suspended) {
        suspended_ = true;
        for (int slot = 0; slot < kHotKeySlotCount; ++slot)
            Unregister(kFirstHotKeyId + slot);
    } else {
        suspended_ = false;
        RegisterAll(chords_);
    }
}

} // namespace zelvano::platform
