// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// System-wide hot keys: the five bindings of the settings, registered as one set, and the
// activations reported by their ids. The desktop realisations (X11 grabs, the desktop
// portal) derive from HotKeyService; tests use a fake.

#include "zelvano/core/hot_key_binding.h"

#include <array>
#include <functional>
#include <string>

namespace zelvano::platform {

inline constexpr int kHotKeySlotCount = 5;
inline constexpr int kFirstHotKeyId = 1000;

class HotKeyService {
public:
    virtual ~HotKeyService() = default;

    // Releases ids 1000 to 1004, then registers each set chord in slot order with the id
    // 1000 + slot. A chord that cannot be had (another program holds it, or the key does
    // not exist here) stays unregistered, and so does a key without Ctrl, Alt or Super
    // (IsSystemWideChord); the result says which slots were registered. While suspended,
    // the chords are only kept for the resumption.
    std::array<bool, kHotKeySlotCount> RegisterAll(const std::array<core::HotKeyBinding, kHotKeySlotCount>& chords);

    // While the user types a chord into a hot-key field, the program's own keys must reach
    // that field: suspending releases every registered key, resuming registers the chords
    // of the last RegisterAll again. Activations that arrive while suspended are dropped.
    void SetSuspended(bool suspended);
    bool Suspended() const { return suspended_; }

    // Whether this desktop lets the program have system-wide keys at all.
    virtual bool GlobalHotKeysAvailable() const = 0;

    // Called with the id of a pressed hot key, from the event loop.
    void SetActivationHandler(std::function<void(int id)> handler) { handler_ = std::move(handler); }

    // What each slot's action does, in the interface language (UTF-8), for desktops that
    // list the program's keys in their own settings; used from the next registration on.
    void SetDescriptions(std::array<std::string, kHotKeySlotCount> descriptions) {
        descriptions_ = std::move(descriptions);
    }

protected:
    virtual bool Register(int id, const core::HotKeyBinding& chord) = 0;
    virtual void Unregister(int id) = 0;
    void Activate(int id) const {
        if (handler_ && !suspended_)
            handler_(id);
    }
    const std::string& Description(int slot) const { return descriptions_.at(static_cast<std::size_t>(slot)); }

private:
    std::function<void(int id)> handler_;
    std::array<std::string, kHotKeySlotCount> descriptions_;
    std::array<core::HotKeyBinding, kHotKeySlotCount> chords_{};
    bool suspended_ = false;
};

// For a desktop without system-wide keys: nothing registers; `zelvano --action` still works.
class NoHotKeyService final : public HotKeyService {
public:
    bool GlobalHotKeysAvailable() const override { return false; }

protected:
    bool Register(int, const core::HotKeyBinding&) override { return false; }
    void Unregister(int) override {}
};

} // namespace zelvano::platform
