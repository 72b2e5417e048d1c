// SPDX-License-Identifier: GPL-3.0-or-later
// From a hot key's press to the converted text in another program's field, observed the
// way that program announces it on the accessibility bus. Runs inside the desktop session
// that bench/app/run_hot_key.py prepares (Zelvano running, the field focused and its caret
// at the end). Each sample presses the key through XTest and waits for the field to report
// the insertion of the converted text and the deletion of the old one; the baseline is a
// plain keystroke typed into the same field and announced the same way.
#include <atspi/atspi.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Seen {
    long inserted = -1; // length of the last insertion, in characters
    long deleted = -1;
};
Seen seen;

void OnTextChanged(AtspiEvent* event, void*) {
    const std::string type = event->type;
    if (type.starts_with("object:text-changed:insert"))
        seen.inserted = event->detail2;
    else if (type.starts_with("object:text-changed:delete"))
        seen.deleted = event->detail2;
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

class Keyboard {
public:
    Keyboard() : connection_(xcb_connect(nullptr, nullptr)) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        first_ = setup->min_keycode;
        count_ = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        auto* reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, first_, static_cast<std::uint8_t>(count_)), nullptr);
        perKeycode_ = reply->keysyms_per_keycode;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        keysyms_.assign(keysyms, keysyms + count_ * perKeycode_);
        std::free(reply);
    }
    ~Keyboard() { xcb_disconnect(connection_); }

    // Presses the keys in order and releases them in reverse.
    void Chord(std::initializer_list<std::uint32_t> keysyms) {
        std::vector<xcb_keycode_t> codes;
        for (const std::uint32_t keysym : keysyms)
            codes.push_back(Code(keysym));
        for (const xcb_keycode_t code : codes)
            xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
    }

private:
    xcb_keycode_t Code(std::uint32_t keysym) const {
        for (int code = 0; code < count_; ++code) {
            for (int column = 0; column < perKeycode_; ++column) {
                if (keysyms_[static_cast<std::size_t>(code * perKeycode_ + column)] == keysym)
                    return static_cast<xcb_keycode_t>(first_ + code);
            }
        }
        std::fprintf(stderr, "no key for keysym %#x\n", keysym);
        std::exit(2);
    }

    xcb_connection_t* connection_;
    xcb_keycode_t first_ = 0;
    int count_ = 0;
    int perKeycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
};

// Presses the chord and waits until the field reported an insertion and a deletion of at
// least `minLength` characters each; returns milliseconds, or a negative value on time-out.
double Measure(Keyboard& keyboard, std::initializer_list<std::uint32_t> chord, long minLength) {
    seen = {};
    const auto start = Clock::now();
    keyboard.Chord(chord);
    while (seen.inserted < minLength || seen.deleted < minLength) {
        g_main_context_iteration(nullptr, FALSE);
        if (Clock::now() - start > std::chrono::seconds(5))
            return -1;
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Typing a character and deleting it: insertion, then deletion, of one character.
double MeasureKeystroke(Keyboard& keyboard) {
    seen = {};
    const auto start = Clock::now();
    keyboard.Chord({XK_a});
    while (seen.inserted < 1) {
        g_main_context_iteration(nullptr, FALSE);
        if (Clock::now() - start > std::chrono::seconds(5))
            return -1;
    }
    const double typed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    keyboard.Chord({XK_BackSpace});
    const auto erase = Clock::now();
    while (seen.deleted < 1) {
        g_main_context_iteration(nullptr, FALSE);
        if (Clock::now() - erase > std::chrono::seconds(5))
            return -1;
    }
    return typed;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::atoi(argv[1]) : 20;
    const long minLength = argc > 2 ? std::atol(argv[2]) / 2 : 1000;
    if (atspi_init() > 1) {
        std::fputs("no accessibility bus\n", stderr);
        return 2;
    }
    AtspiEventListener* listener = atspi_event_listener_new(OnTextChanged, nullptr, nullptr);
    atspi_event_listener_register(listener, "object:text-changed", nullptr);
    Keyboard keyboard;
    // Let the registration reach the programs.
    for (const auto until = Clock::now() + std::chrono::milliseconds(500); Clock::now() < until;)
        g_main_context_iteration(nullptr, FALSE);

    std::vector<double> hotKey;
    std::vector<double> keystroke;
    int failures = 0;
    for (int i = 0; i < samples; ++i) {
        // Top to bottom with Ctrl+Shift+X, then back with Ctrl+Shift+C: two samples.
        for (const std::uint32_t key : {std::uint32_t{XK_x}, std::uint32_t{XK_c}}) {
            const double ms = Measure(keyboard, {XK_Control_L, XK_Shift_L, key}, minLength);
            if (ms < 0) {
                ++failures;
                std::fprintf(stderr, "timed out: %s (inserted %ld, deleted %ld)\n",
                             key == XK_x ? "top to bottom" : "bottom to top", seen.inserted, seen.deleted);
            } else {
                hotKey.push_back(ms);
            }
        }
        const double ms = MeasureKeystroke(keyboard);
        if (ms < 0)
            ++failures;
        else
            keystroke.push_back(ms);
    }
    std::printf("hot key to converted field: median %.1f ms over %zu conversions (min %.1f, max %.1f)\n",
                Median(hotKey), hotKey.size(), hotKey.empty() ? 0 : *std::min_element(hotKey.begin(), hotKey.end()),
                hotKey.empty() ? 0 : *std::max_element(hotKey.begin(), hotKey.end()));
    std::printf("baseline, one keystroke typed into the same field: median %.1f ms over %zu\n", Median(keystroke),
                keystroke.size());
    if (failures != 0)
        std::printf("%d samples timed out\n", failures);
    atspi_event_listener_deregister(listener, "object:text-changed", nullptr);
    g_object_unref(listener);
    atspi_exit();
    return failures == 0 ? 0 : 1;
}
