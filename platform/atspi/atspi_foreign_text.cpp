// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/platform/foreign_text.h"

#include "accessibility_bus.h"
#include "zelvano/platform/diagnostics.h"
#include "zelvano/core/unicode.h"

#include <atspi/atspi.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zelvano::platform {
namespace {

// Every call to another program gives up after this long, and so does each step of the
// search for the accessibility bus.
constexpr gint kCallTimeoutMs = 1000;
// How long the focus may take to come back to the program in front.
constexpr gint kFocusWaitMs = 500;
// How long the search for the focused object of the active window may take in all, and
// how many objects it may look at when the program cannot be asked for it in one call.
constexpr gint kFocusSearchMs = 1000;
constexpr int kFocusSearchObjects = 3000;
// How long a field may take to report a selection made over the bus.
constexpr gint kSelectionWaitMs = 500;

template <typename T> struct GObjectDeleter {
    void operator()(T* object) const {
        if (object != nullptr)
            g_object_unref(object);
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GString8 = std::unique_ptr<gchar, GFreeDeleter>;

// Clears a GError after each call; the failures themselves end the action silently.
class ErrorSlot {
public:
    ~ErrorSlot() { Clear(); }
    GError** operator&() {
        Clear();
        return &error_;
    }
    bool Failed() const { return error_ != nullptr; }

private:
    // A failed call (a time-out among them) is said in zelvano.accessibility.
    void Clear() {
        if (error_ != nullptr)
            diag::Log(diag::Category::Accessibility, std::string("bus call failed: ") + error_->message);
        g_clear_error(&error_);
    }

    GError* error_ = nullptr;
};

class AccessibleForeignText final : public ForeignText {
public:
    explicit AccessibleForeignText(bool selectForPaste) : selectForPaste_(selectForPaste) {
        // libatspi attaches the connections it opens for each program to the default
        // context, whatever context it is told to use; only the thread that runs that
        // context may use it, or another thread's loop takes the replies it waits for.
        context_ = g_main_context_ref(g_main_context_default());
        loop_ = g_main_loop_new(context_, FALSE);
        thread_ = std::thread([this] { Run(); });
        std::unique_lock lock(mutex_);
        started_.wait(lock, [this] { return ready_; });
    }

    ~AccessibleForeignText() override {
        g_main_context_invoke(
            context_,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    void ConvertFocused(TextConversion convert, Done done) override {
        auto* request = new Request{std::move(convert), std::move(done), this};
        g_main_context_invoke_full(
            context_, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* r = static_cast<Request*>(data);
                // A request arriving while one waits for the focus is dropped, like a
                // second press of the key during the first.
                if (r->owner->busy_)
                    return G_SOURCE_REMOVE;
                r->owner->busy_ = true;
                std::u16string replacement;
                const Outcome outcome = r->owner->Convert(r->convert, replacement);
                r->owner->busy_ = false;
                if (r->done)
                    r->done(outcome, std::move(replacement));
                return G_SOURCE_REMOVE;
            },
            request, [](gpointer data) { delete static_cast<Request*>(data); });
    }

private:
    struct Request {
        TextConversion convert;
        Done done;
        AccessibleForeignText* owner;
    };

    void Run() {
        g_main_context_acquire(context_);
        {
            std::lock_guard lock(mutex_);
            ready_ = true;
        }
        started_.notify_all();
        // A field that had the focus before this program started announces nothing: it is
        // looked up once the loop runs, so the first key finds it.
        if (Connect()) {
            g_idle_add_full(
                G_PRIORITY_DEFAULT_IDLE,
                [](gpointer self) -> gboolean {
                    static_cast<AccessibleForeignText*>(self)->FindFocusedObject();
                    return G_SOURCE_REMOVE;
                },
                this, nullptr);
        }
        g_main_loop_run(loop_);
        focused_.reset();
        if (listener_ != nullptr) {
            ErrorSlot error;
            atspi_event_listener_deregister(listener_, "object:state-changed:focused", &error);
            g_object_unref(listener_);
        }
        if (connected_)
            atspi_exit();
        g_main_context_release(context_);
    }

    // Starts libatspi on the accessibility bus, once the bus has been seen to answer: where
    // it cannot be reached, libatspi's first call would end the whole process. Until then
    // every key tries again.
    bool Connect() {
        AccessibilityBusProbe probe = ProbeAccessibilityBus(kCallTimeoutMs);
        if (!probe.Reachable()) {
            Report(probe.problem);
            return false;
        }
        if (atspi_init() != 0) {
            // The bus went between the look and libatspi's own: libatspi is reset, so the
            // next key may start it afresh.
            atspi_exit();
            Report("libatspi could not connect to the accessibility bus " + probe.address);
            return false;
        }
        connected_ = true;
        address_ = std::move(probe.address);
        Report({});
        atspi_set_main_context(context_);
        atspi_set_timeout(kCallTimeoutMs, kCallTimeoutMs);
        listener_ = atspi_event_listener_new(
            [](AtspiEvent* event, gpointer self) {
                static_cast<AccessibleForeignText*>(self)->OnFocus(event);
                g_boxed_free(ATSPI_TYPE_EVENT, event);
            },
            this, nullptr);
        ErrorSlot error;
        atspi_event_listener_register(listener_, "object:state-changed:focused", &error);
        return true;
    }

    // Whether libatspi can be used for this key. Its connection is not made again when
    // its bus goes (the bus launcher ended): libatspi keeps objects of the old bus that a
    // new connection would reach in vain. While the bus is gone, the key goes the
    // clipboard way.
    bool BusAnswers() {
        if (!connected_)
            return Connect();
        std::string problem = CheckMessageBus(address_, kCallTimeoutMs);
        if (!problem.empty()) {
            Report("the accessibility bus " + address_ + " no longer answers: " + problem);
            return false;
        }
        Report({});
        return true;
    }

    // Says once why other programs' text cannot be reached over the bus, and once that it
    // can again.
    void Report(std::string problem) {
        if (problem == reported_)
            return;
        if (!problem.empty())
            std::fprintf(stderr, "zelvano: %s; other programs' text is converted through the clipboard\n",
                         problem.c_str());
        else if (!reported_.empty())
            std::fprintf(stderr, "zelvano: the accessibility bus answers again\n");
        reported_ = std::move(problem);
    }

    void OnFocus(const AtspiEvent* event) {
        if (event->source == nullptr)
            return;
        focusEventSeen_ = true;
        if (event->detail1 != 0) {
            g_object_ref(event->source);
            focused_.reset(event->source);
        } else if (focused_.get() == event->source) {
            focused_.reset();
        }
    }

    struct Target {
        GObjectPtr<AtspiAccessible> object;
        GObjectPtr<AtspiStateSet> states;
    };

    // The focused object and its states, once it really has the focus. A hot key's grab
    // takes the focus from the program in front for a moment, so its focus events may
    // still be on the way; they are waited for, a bounded time. The object must have the
    // focus: a program without accessibility may have taken it since, and the text of a
    // window behind it must not change. Every call may dispatch focus events, which
    // replace `focused_`, so the object is held by a reference of its own.
    std::optional<Target> WaitForFocusedObject() {
        if (!focused_ && !focusEventSeen_)
            FindFocusedObject();
        const gint64 deadline = g_get_monotonic_time() + gint64{kFocusWaitMs} * 1000;
        for (;;) {
            if (focused_) {
                GObjectPtr<AtspiAccessible> candidate(static_cast<AtspiAccessible*>(g_object_ref(focused_.get())));
                GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(candidate.get()));
                if (states && atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
                    return Target{std::move(candidate), std::move(states)};
            }
            if (g_get_monotonic_time() >= deadline)
                return std::nullopt;
            if (!g_main_context_iteration(context_, FALSE))
                g_usleep(5000);
        }
    }

    // Asks the accessibility bus for the focused object of the active window, for when no
    // focus event has told it yet. Each call is bounded, and so is the whole search; a
    // focus event that arrives meanwhile wins.
    void FindFocusedObject() {
        const gint64 deadline = g_get_monotonic_time() + gint64{kFocusSearchMs} * 1000;
        const auto late = [deadline] { return g_get_monotonic_time() >= deadline; };
        ErrorSlot error;
        GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
        if (!desktop)
            return;
        const gint applications = atspi_accessible_get_child_count(desktop.get(), &error);
        const auto self = static_cast<guint>(getpid());
        // A program that fails to answer is passed over; the others may still hold the focus.
        for (gint a = 0; a < applications && !late(); ++a) {
            GObjectPtr<AtspiAccessible> application(atspi_accessible_get_child_at_index(desktop.get(), a, &error));
            // This program's own fields are converted without the bus.
            if (!application || atspi_accessible_get_process_id(application.get(), &error) == self)
                continue;
            const gint windows = atspi_accessible_get_child_count(application.get(), &error);
            for (gint w = 0; w < windows && !late(); ++w) {
                GObjectPtr<AtspiAccessible> window(atspi_accessible_get_child_at_index(application.get(), w, &error));
                if (!window || !HasState(window.get(), ATSPI_STATE_ACTIVE))
                    continue;
                GObjectPtr<AtspiAccessible> found = FocusedIn(window.get(), late);
                if (found && !focusEventSeen_)
                    focused_ = std::move(found);
                return;
            }
        }
    }

    static bool HasState(AtspiAccessible* object, AtspiStateType state) {
        GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(object));
        return states && atspi_state_set_contains(states.get(), state);
    }

    // The focused object inside `window`: in one call where the program answers searches
    // (GTK does), else by walking the objects on screen.
    template <typename Late> static GObjectPtr<AtspiAccessible> FocusedIn(AtspiAccessible* window, Late late) {
        ErrorSlot error;
        if (GObjectPtr<AtspiCollection> collection{atspi_accessible_get_collection_iface(window)}) {
            GObjectPtr<AtspiStateSet> focused(atspi_state_set_new(nullptr));
            atspi_state_set_add(focused.get(), ATSPI_STATE_FOCUSED);
            GObjectPtr<AtspiMatchRule> rule(atspi_match_rule_new(
                focused.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
                ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
            GArray* matches = atspi_collection_get_matches(collection.get(), rule.get(),
                                                           ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &error);
            if (matches != nullptr && !error.Failed()) {
                GObjectPtr<AtspiAccessible> found;
                if (matches->len > 0)
                    found.reset(g_array_index(matches, AtspiAccessible*, 0));
                for (guint i = 1; i < matches->len; ++i)
                    g_object_unref(g_array_index(matches, AtspiAccessible*, i));
                g_array_free(matches, TRUE);
                return found;
            }
            if (matches != nullptr)
                g_array_free(matches, TRUE);
        }
        // Depth first through what is on screen: the focused object is showing, so hidden
        // branches (other tabs, closed menus) are skipped.
        std::vector<GObjectPtr<AtspiAccessible>> pending;
        pending.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(window)));
        for (int looked = 0; !pending.empty() && looked < kFocusSearchObjects && !late(); ++looked) {
            GObjectPtr<AtspiAccessible> object = std::move(pending.back());
            pending.pop_back();
            GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(object.get()));
            if (!states)
                continue;
            if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
                return object;
            if (object.get() != window && !atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING))
                continue;
            const gint children = atspi_accessible_get_child_count(object.get(), &error);
            for (gint c = children - 1; c >= 0 && !late(); --c) {
                if (AtspiAccessible* child = atspi_accessible_get_child_at_index(object.get(), c, &error))
                    pending.emplace_back(child);
            }
        }
        return {};
    }

    // The length argument of an insertion: ATK (GTK, and the browsers through it) counts
    // bytes of UTF-8, Qt counts UTF-16 code units and cuts or pads the text to that many.
    static gint InsertedLength(AtspiAccessible* target, const std::string& utf8, std::u16string_view utf16) {
        ErrorSlot error;
        GObjectPtr<AtspiAccessible> application(atspi_accessible_get_application(target, &error));
        if (!application)
            return static_cast<gint>(utf8.size());
        GString8 toolkit(atspi_accessible_get_toolkit_name(application.get(), &error));
        if (toolkit && std::string_view(toolkit.get()).starts_with("Qt"))
            return static_cast<gint>(utf16.size());
        return static_cast<gint>(utf8.size());
    }

    Outcome Convert(const TextConversion& convert, std::u16string& replacementOut) {
        if (!BusAnswers())
            return Outcome::NoTarget;
        const std::optional<Target> focused = WaitForFocusedObject();
        if (!focused)
            return Outcome::NoTarget;
        const GObjectPtr<AtspiAccessible>& target = focused->object;
        const GObjectPtr<AtspiStateSet>& states = focused->states;
        GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(target.get()));
        if (!text)
            return Outcome::NoTarget;
        GObjectPtr<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(target.get()));
        if (!atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE) || (!editable && !selectForPaste_))
            return Outcome::NotEditable;

        ErrorSlot error;
        gint start = 0;
        gint end = 0;
        bool selection = false;
        if (atspi_text_get_n_selections(text.get(), &error) > 0 && !error.Failed()) {
            if (AtspiRange* range = atspi_text_get_selection(text.get(), 0, &error)) {
                start = std::min(range->start_offset, range->end_offset);
                end = std::max(range->start_offset, range->end_offset);
                g_free(range);
                selection = start < end && start >= 0;
            }
        }
        if (!selection) {
            start = 0;
            end = atspi_text_get_character_count(text.get(), &error);
            if (error.Failed() || end <= 0)
                return Outcome::Converted;
        }
        GString8 input(atspi_text_get_text(text.get(), start, end, &error));
        if (error.Failed() || !input)
            return Outcome::Converted;
        const std::u16string before = core::Utf8ToUtf16(input.get());
        const std::u16string after = convert(before);
        if (after == before)
            return Outcome::Converted;
        if (!editable)
            return SelectForPaste(text.get(), start, end, after, replacementOut);
        const std::string replacement = core::Utf16ToUtf8(after);
        // The new text goes in after the old before the old is deleted: a program that
        // stops answering half-way leaves both texts, never neither.
        gint position = end;
        ErrorSlot countError;
        const gint lengthBefore = atspi_text_get_character_count(text.get(), &countError);
        const bool inserted =
            atspi_editable_text_insert_text(editable.get(), position, replacement.c_str(),
                                            InsertedLength(target.get(), replacement, after), &error) &&
            !error.Failed();
        // Some programs offer the interface and take no edit through it (Firefox's text
        // areas). Only a field whose length is known not to have moved took nothing in:
        // its passage can be selected and the conversion pasted over it, as for a field
        // without the interface. A call that failed otherwise may have gone in half-way.
        if (!countError.Failed() && !replacement.empty() && !LengthChanges(text.get(), lengthBefore)) {
            diag::Log(diag::Category::Accessibility, "the field took no insertion over the bus");
            if (selectForPaste_)
                return SelectForPaste(text.get(), start, end, after, replacementOut);
            return Outcome::NotEditable;
        }
        if (!inserted)
            return Outcome::Converted;
        if (!atspi_editable_text_delete_text(editable.get(), start, end, &error) || error.Failed())
            return Outcome::Converted;
        if (selection) {
            const auto length = static_cast<gint>(g_utf8_strlen(replacement.c_str(), -1));
            atspi_text_set_selection(text.get(), 0, start, start + length, &error);
        }
        return Outcome::Converted;
    }

    // Whether the field's length moves away from `before` within the time a program in
    // another process takes to report its own edit.
    static bool LengthChanges(AtspiText* text, gint before) {
        const gint64 deadline = g_get_monotonic_time() + gint64{kSelectionWaitMs} * 1000;
        for (;;) {
            ErrorSlot error;
            const gint now = atspi_text_get_character_count(text, &error);
            if (error.Failed() || now != before)
                return true;
            if (g_get_monotonic_time() >= deadline)
                return false;
            g_usleep(10000);
        }
    }

    // For an editable field without the EditableText interface: selects [start, end) in
    // it, so that a paste of `after` replaces exactly that passage. The selection is read
    // back; a field that did not take it is left alone.
    static Outcome SelectForPaste(AtspiText* text, gint start, gint end, std::u16string after,
                                  std::u16string& replacementOut) {
        ErrorSlot error;
        const gint selections = atspi_text_get_n_selections(text, &error);
        if (error.Failed())
            return Outcome::NotEditable;
        const bool selected = selections > 0 ? atspi_text_set_selection(text, 0, start, end, &error)
                                             : atspi_text_add_selection(text, start, end, &error);
        if (!selected || error.Failed())
            return Outcome::NotEditable;
        // The program may report the new selection only a moment later (Chromium's page
        // runs in another process).
        const gint64 deadline = g_get_monotonic_time() + gint64{kSelectionWaitMs} * 1000;
        for (;;) {
            AtspiRange* range = atspi_text_get_selection(text, 0, &error);
            if (range == nullptr || error.Failed())
                return Outcome::NotEditable;
            const bool exact = std::min(range->start_offset, range->end_offset) == start &&
                               std::max(range->start_offset, range->end_offset) == end;
            g_free(range);
            if (exact) {
                replacementOut = std::move(after);
                return Outcome::Selected;
            }
            if (g_get_monotonic_time() >= deadline)
                return Outcome::NotEditable;
            g_usleep(10000);
        }
    }

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable started_;
    bool ready_ = false;
    bool selectForPaste_;
    bool busy_ = false;
    bool focusEventSeen_ = false; // since start
    bool connected_ = false;       // libatspi was started on the bus at `address_`
    std::string address_;
    std::string reported_; // the last problem told, empty when none
    AtspiEventListener* listener_ = nullptr;
    GObjectPtr<AtspiAccessible> focused_;
};

} // namespace

std::unique_ptr<ForeignText> CreateAccessibleForeignText(bool selectForPaste) {
    return std::make_unique<AccessibleForeignText>(selectForPaste);
}

} // namespace zelvano::platform
