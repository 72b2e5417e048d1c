// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_hot_keys.h"

#include "qt_x11_display.h"
#include "x11_key_chord.h"
#include "x11_keyboard.h"
#include "zelvano/platform/diagnostics.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>

#include <X11/keysym.h>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace zelvano::platform {
namespace {

// The modifiers a binding is made of; any lock modifiers on top are ignored.
constexpr std::uint16_t kBindingModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

class X11HotKeyService final : public HotKeyService, public QAbstractNativeEventFilter {
public:
    X11HotKeyService(xcb_connection_t* connection, xcb_window_t root, bool systemWide)
        : connection_(connection), root_(root), systemWide_(systemWide) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11HotKeyService() override {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        for (const auto& [id, grab] : grabs_)
            Ungrab(grab);
        xcb_flush(connection_);
    }

    bool GlobalHotKeysAvailable() const override { return systemWide_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int type = event->response_type & 0x7F;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        // Press and release events have the same layout.
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        if (key->event != root_)
            return false;
        if (type == XCB_KEY_RELEASE) {
            // The grab ends with the release of the key, and only then does the program
            // in front get its focus back: the action runs now, so it finds the focus
            // where the user left it.
            if (pressed_ == 0 || key->detail != pressedKeycode_)
                return false;
            QTimer::singleShot(0, qApp, [this, hotKeyId = pressed_] { Activate(hotKeyId); });
            pressed_ = 0;
            return true;
        }
        const std::uint16_t modifiers = key->state & kBindingModifiers;
        for (const auto& [id, grab] : grabs_) {
            if (grab.keycode == key->detail && grab.modifiers == modifiers) {
                pressed_ = id;
                pressedKeycode_ = grab.keycode;
                return true;
            }
        }
        return false;
    }

protected:
    bool Register(int id, const core::HotKeyBinding& chord) override {
        const auto x11 = X11ChordFromHotKey(chord);
        if (!x11)
            return false;
        const xcb_keycode_t keycode = KeycodeOf(x11->keysym);
        if (keycode == 0)
            return false;
        const Grab grab{keycode, x11->modifiers, LockVariants()};
        std::vector<xcb_void_cookie_t> cookies;
        for (const std::uint16_t locks : grab.lockVariants) {
            // Not owner events: the key reaches the root window even when one of this
            // program's own windows has the focus, so it never types into a pane.
            cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, grab.modifiers | locks, grab.keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
        bool granted = true;
        for (const auto cookie : cookies) {
            // BadAccess: another client holds this combination.
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                granted = false;
                std::free(error);
            }
        }
        if (!granted) {
            diag::Log(diag::Category::HotKeys, "X11: key code " + std::to_string(grab.keycode) + " with modifiers " +
                                                   std::to_string(grab.modifiers) +
                                                   " not grabbed: another program holds it");
            Ungrab(grab);
            xcb_flush(connection_);
            return false;
        }
        diag::Log(diag::Category::HotKeys, "X11: grabbed key code " + std::to_string(grab.keycode) +
                                               " with modifiers " + std::to_string(grab.modifiers));
        grabs_[id] = grab;
        return true;
    }

    void Unregister(int id) override {
        const auto found = grabs_.find(id);
        if (found == grabs_.end())
            return;
        Ungrab(found->second);
        xcb_flush(connection_);
        grabs_.erase(found);
    }

private:
    struct Grab {
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
        std::vector<std::uint16_t> lockVariants;
    };

    void Ungrab(const Grab& grab) {
        // Ungrabbing releases only this client's own grabs, never another program's.
        for (const std::uint16_t locks : grab.lockVariants)
            xcb_ungrab_key(connection_, grab.keycode, root_, grab.modifiers | locks);
    }

    std::vector<xcb_keycode_t> KeycodesOf(std::uint32_t keysym) {
        return platform::KeycodesOf(connection_, keysym, KeysymColumns::Any);
    }

    xcb_keycode_t KeycodeOf(std::uint32_t keysym) {
        const auto codes = KeycodesOf(keysym);
        return codes.empty() ? 0 : codes.front();
    }

    // The modifier mask a lock key (Num Lock, Scroll Lock) is mapped to, or 0.
    std::uint16_t ModifierOfKey(std::uint32_t keysym) {
        const auto codes = KeycodesOf(keysym);
        if (codes.empty())
            return 0;
        XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
            xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr), &std::free);
        if (!mapping)
            return 0;
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = keycodes[modifier * perModifier + i];
                for (const xcb_keycode_t wanted : codes) {
                    if (code != 0 && code == wanted)
                        return static_cast<std::uint16_t>(1 << modifier);
                }
            }
        }
        return 0;
    }

    // Every combination of Caps Lock, Num Lock and Scroll Lock, so a binding fires
    // whichever of them is on.
    std::vector<std::uint16_t> LockVariants() {
        std::vector<std::uint16_t> locks{XCB_MOD_MASK_LOCK};
        for (const std::uint32_t keysym : {std::uint32_t{XK_Num_Lock}, std::uint32_t{XK_Scroll_Lock}}) {
            const std::uint16_t mask = ModifierOfKey(keysym);
            if (mask != 0 && (mask & kBindingModifiers) == 0)
                locks.push_back(mask);
        }
        std::vector<std::uint16_t> variants{0};
        for (const std::uint16_t lock : locks) {
            const std::size_t size = variants.size();
            for (std::size_t i = 0; i < size; ++i) {
                if ((variants[i] & lock) == 0)
                    variants.push_back(static_cast<std::uint16_t>(variants[i] | lock));
            }
        }
        return variants;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    bool systemWide_;
    std::map<int, Grab> grabs_;
    int pressed_ = 0; // the id whose key is held down, or 0
    xcb_keycode_t pressedKeycode_ = 0;
};

} // namespace

std::unique_ptr<HotKeyService> CreateX11HotKeyService(bool systemWide) {
    const std::optional<QtX11Display> display = QtX11DisplayOfApplication();
    if (!display)
        return nullptr;
    return std::make_unique<X11HotKeyService>(display->connection, display->root, systemWide);
}

} // namespace zelvano::platform
