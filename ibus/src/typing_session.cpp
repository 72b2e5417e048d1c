// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing_session.h"

#include <algorithm>

namespace zelvano::ibus {
namespace {

// A key with one of these held is a command for the program (Ctrl+C, Alt+F), never text.
constexpr std::uint32_t kCommandModifiers = kControlMask | kMod1Mask | kMod4Mask | kSuperMask | kHyperMask | kMetaMask;

// The text is started afresh, once nothing is pending, after this many typed characters:
// each key converts the text typed since it started, so its cost stays bounded in a
// field that never gets an Enter. An ignored passage left open that long ends there.
constexpr std::size_t kLongestText = 4096;

// Shift, Control, Caps Lock, AltGr and the like: pressing one alone decides nothing.
bool IsModifierKey(std::uint32_t keyval) {
    return (keyval >= 0xffe1 && keyval <= 0xffee) || // Shift_L .. Hyper_R
           (keyval >= 0xfe01 && keyval <= 0xfe13) || // ISO_Lock .. ISO_Level5_Lock
           keyval == 0xff7e ||                       // Mode_switch
           keyval == 0xff7f;                         // Num_Lock
}

bool IsText(char32_t c) {
    return c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0) && !(c >= 0xd800 && c < 0xe000) && c <= 0x10ffff;
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        const char32_t v = c - 0x10000;
        out.push_back(static_cast<char16_t>(0xd800 + (v >> 10)));
        out.push_back(static_cast<char16_t>(0xdc00 + (v & 0x3ff)));
    }
}

void PopCodePoint(std::u16string& text) {
    if (text.empty())
        return;
    const char16_t last = text.back();
    text.pop_back();
    if (last >= 0xdc00 && last < 0xe000 && !text.empty() && text.back() >= 0xd800 && text.back() < 0xdc00)
        text.pop_back();
}

} // namespace

TypingSession::TypingSession(InputContext& context) : context_(context) {}

void TypingSession::Use(const std::optional<core::Profile>& profile, core::Direction direction,
                        const core::ConversionSwitches& switches) {
    Flush();
    stream_.reset();
    if (profile)
        stream_.emplace(*profile, direction, switches);
}

bool TypingSession::ProcessKey(std::uint32_t keyval, char32_t character, std::uint32_t modifiers) {
    if ((modifiers & kReleaseMask) != 0 || !Active())
        return false;
    if (IsModifierKey(keyval))
        return false;
    if ((modifiers & kCommandModifiers) != 0) {
        Flush();
        return false;
    }
    if (keyval == kKeyBackSpace) {
        if (preedit_.empty()) {
            // It erases committed text, which the next keys must not continue.
            StartText();
            return false;
        }
        Erase();
        return true;
    }
    if (!IsText(character)) {
        Flush();
        return false;
    }
    TypeCharacter(character);
    return true;
}

void TypingSession::ContextTookPreedit() {
    preedit_.clear();
    StartText();
}

void TypingSession::Flush() {
    if (!preedit_.empty()) {
        const std::u16string tail = preedit_;
        Show({});
        context_.Commit(tail);
    }
    StartText();
}

void TypingSession::SetSecure(bool secure) {
    if (secure && !secure_)
        Flush();
    secure_ = secure;
}

void TypingSession::StartText() {
    source_.clear();
    committed_.clear();
}

void TypingSession::Show(std::u16string text) {
    if (text == preedit_)
        return;
    preedit_ = std::move(text);
    context_.ShowPreedit(preedit_);
}

bool TypingSession::Update() {
    decided_.clear();
    rest_.clear();
    stream_->Feed(source_, decided_);
    stream_->Finish(rest_); // also leaves the stream ready for the next text
    const std::size_t done = committed_.size();
    const std::size_t whole = decided_.size() + rest_.size();
    if (whole < done)
        return false;
    const std::size_t inDecided = std::min(done, decided_.size());
    if (std::u16string_view(decided_).substr(0, inDecided) != std::u16string_view(committed_).substr(0, inDecided) ||
        std::u16string_view(rest_).substr(0, done - inDecided) != std::u16string_view(committed_).substr(inDecided))
        return false;
    if (decided_.size() > done) {
        const std::u16string_view settled = std::u16string_view(decided_).substr(done);
        committed_.append(settled);
        context_.Commit(settled);
    }
    std::u16string shown;
    if (decided_.size() >= done) {
        shown = rest_;
    } else {
        shown = rest_.substr(done - decided_.size());
    }
    Show(std::move(shown));
    return true;
}

void TypingSession::TypeCharacter(char32_t character) {
    const std::size_t before = source_.size();
    AppendUtf16(source_, character);
    if (!Update()) {
        // A Backspace undid a key an earlier decision rested on, and this key no longer
        // continues what was committed: what is shown stays as it is, and a new text
        // starts with this key.
        source_.resize(before);
        Flush();
        AppendUtf16(source_, character);
        Update();
    }
    if (preedit_.empty() && source_.size() >= kLongestText)
        StartText();
}

void TypingSession::Erase() {
    PopCodePoint(source_);
    if (!Update()) {
        Show({});
        StartText();
    }
}

} // namespace zelvano::ibus
