// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/selection_paste.h"

#include "qt_x11_display.h"
#include "x11_keyboard.h"
#include "x11_selection_watch.h"

#include "zelvano/core/unicode.h"
#include "zelvano/platform/diagnostics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <X11/keysym.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace zelvano::platform {
namespace {

// How long the modifiers of the hot key may stay held before the paste is given up, and
// how long the target has to take the pasted text before the user's clipboard returns.
constexpr std::chrono::milliseconds kReleaseWait{1000};
constexpr int kRestoreDelayMs = 600;

constexpr std::uint16_t kHeldModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

std::unique_ptr<QMimeData> CopyOf(const QMimeData* data) {
    auto copy = std::make_unique<QMimeData>();
    if (data == nullptr)
        return copy;
    for (const QString& format : data->formats())
        copy->setData(format, data->data(format));
    return copy;
}

class X11SelectionPaste final : public SelectionPaste {
public:
    X11SelectionPaste(xcb_connection_t* connection, xcb_window_t root)
        : connection_(connection), root_(root), watch_(X11SelectionWatch::Start()) {
        if (!watch_)
            diag::Log(diag::Category::Clipboard, "the display cannot report selection owners and input (XFixes, "
                                                 "XInput 2.1): selections will not be converted");
    }

    void ConvertSelection(TextConversion convert) override {
        // Only a passage the user has just selected in the program in front is converted:
        // anything else would paste text nobody asked for at the cursor.
        const SelectionVerdict verdict = watch_ ? watch_->Judge() : SelectionVerdict::Unknown;
        if (verdict != SelectionVerdict::Current) {
            static constexpr const char* kReasons[] = {
                "", "skipped: nothing is selected",
                "skipped: the selection belongs to another program than the one in front",
                "skipped: the selection was made before it could be watched",
                "skipped: the selection was left by a click or a key since it was made"};
            diag::Log(diag::Category::Clipboard, kReasons[static_cast<int>(verdict)]);
            return;
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString selected = clipboard->text(QClipboard::Selection);
        if (selected.isEmpty())
            return;
        const std::u16string before(reinterpret_cast<const char16_t*>(selected.utf16()),
                                    static_cast<std::size_t>(selected.size()));
        std::u16string after = convert(before);
        if (after != before)
            PasteText(std::move(after));
    }

    void PasteText(std::u16string text) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // A paste while the hot key's modifiers are still down would be another key
        // (Ctrl+Shift+V): wait for their release, a bounded time.
        if (!WaitForModifiersReleased())
            return;
        const xcb_keycode_t control = KeycodeOf(XK_Control_L);
        const xcb_keycode_t v = KeycodeOf(XK_v);
        if (control == 0 || v == 0)
            return;

        // The user's clipboard is kept whole, in every form it is offered, and only a
        // clipboard still holding the converted text is given back: one the user set in
        // the meantime stays.
        std::shared_ptr<QMimeData> saved = CopyOf(clipboard->mimeData(QClipboard::Clipboard));
        const QString converted = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
        clipboard->setText(converted, QClipboard::Clipboard);
        for (const auto& [type, code] : {std::pair{XCB_KEY_PRESS, control}, std::pair{XCB_KEY_PRESS, v},
                                         std::pair{XCB_KEY_RELEASE, v}, std::pair{XCB_KEY_RELEASE, control}}) {
            xcb_test_fake_input(connection_, static_cast<std::uint8_t>(type), code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                                0);
        }
        xcb_flush(connection_);
        QTimer::singleShot(kRestoreDelayMs, qApp, [saved, converted] {
            QClipboard* board = QGuiApplication::clipboard();
            if (board->text(QClipboard::Clipboard) != converted)
                return;
            if (saved->formats().isEmpty()) {
                board->clear(QClipboard::Clipboard);
            } else {
                board->setMimeData(CopyOf(saved.get()).release(), QClipboard::Clipboard);
            }
        });
    }

private:
    bool WaitForModifiersReleased() {
        const auto deadline = std::chrono::steady_clock::now() + kReleaseWait;
        for (;;) {
            XcbReply<xcb_query_pointer_reply_t> pointer(
                xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr), &std::free);
            if (!pointer)
                return false;
            if ((pointer->mask & kHeldModifiers) == 0)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    xcb_keycode_t KeycodeOf(std::uint32_t keysym) {
        const auto codes = KeycodesOf(connection_, keysym, KeysymColumns::First);
        return codes.empty() ? 0 : codes.front();
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::unique_ptr<X11SelectionWatch> watch_;
};

} // namespace

std::unique_ptr<SelectionPaste> CreateSelectionPaste() {
    const std::optional<QtX11Display> display = QtX11DisplayOfApplication();
    if (!display)
        return nullptr;
    return std::make_unique<X11SelectionPaste>(display->connection, display->root);
}

} // namespace zelvano::platform
