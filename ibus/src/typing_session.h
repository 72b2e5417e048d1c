// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Typing through a profile: turns the key events of one input context into committed
// text and a pre-edit. What is settled is committed at once; the tail that could still
// grow into a longer key, ignore text or marker is shown as the pre-edit, converted as it
// would be if the text ended there, and is committed once it is decided.
//
// Plain C++ without IBus, so that it can be driven by a fake context: the engine program
// hands it the key's keysym, the character the key types (0 for none) and the modifier
// state, whose bits are X11's, as IBus passes them.

#include "zelvano/core/engine.h"
#include "zelvano/core/profile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvano::ibus {

// Modifier bits of a key event (X11's, which IBus keeps).
inline constexpr std::uint32_t kShiftMask = 1u << 0;
inline constexpr std::uint32_t kLockMask = 1u << 1;
inline constexpr std::uint32_t kControlMask = 1u << 2;
inline constexpr std::uint32_t kMod1Mask = 1u << 3; // Alt
inline constexpr std::uint32_t kMod4Mask = 1u << 6; // the logo key on most maps
inline constexpr std::uint32_t kSuperMask = 1u << 26;
inline constexpr std::uint32_t kHyperMask = 1u << 27;
inline constexpr std::uint32_t kMetaMask = 1u << 28;
inline constexpr std::uint32_t kReleaseMask = 1u << 30;

// Keysyms the session tells apart.
inline constexpr std::uint32_t kKeyBackSpace = 0xff08;

// What the session writes to: the text field of the focused program, through IBus.
class InputContext {
public:
    virtual ~InputContext() = default;
    virtual void Commit(std::u16string_view text) = 0;
    // Shows `text` as the underlined pre-edit with the caret at its end; empty hides it.
    // The context commits the pre-edit it shows when it loses the focus or is reset, so
    // a pre-edit is never lost and never committed twice.
    virtual void ShowPreedit(std::u16string_view text) = 0;
};

class TypingSession {
public:
    explicit TypingSession(InputContext& context);

    // Types through `profile` from now on, or passes every key through when there is none.
    // The tail of the text typed so far is committed first, converted as it was shown.
    void Use(const std::optional<core::Profile>& profile, core::Direction direction,
             const core::ConversionSwitches& switches);

    // True when the key was taken; false passes it to the program untouched.
    bool ProcessKey(std::uint32_t keyval, char32_t character, std::uint32_t modifiers);

    // The context took the pre-edit as shown (focus moved, the program reset it): the
    // next key starts a new text.
    void ContextTookPreedit();
    // Commits the pre-edit and starts a new text.
    void Flush();
    // A password field: keys pass through unconverted and no pre-edit is shown.
    void SetSecure(bool secure);

    bool Active() const { return stream_.has_value() && !secure_; }
    const std::u16string& Preedit() const { return preedit_; }

private:
    void StartText();
    void Show(std::u16string text);
    // Converts the text typed since it started; commits what became settled and shows the
    // rest. False when the conversion no longer begins with what was committed (an edit by
    // Backspace changed a decision made earlier); nothing is changed then.
    bool Update();
    void TypeCharacter(char32_t character);
    void Erase();

    InputContext& context_;
    std::optional<core::ConversionStream> stream_;
    bool secure_ = false;
    std::u16string source_;    // typed since the text started
    std::u16string committed_; // committed since the text started
    std::u16string preedit_;
    std::u16string decided_; // scratch buffers, kept for their capacity
    std::u16string rest_;
};

} // namespace zelvano::ibus
