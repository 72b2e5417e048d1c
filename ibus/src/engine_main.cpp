// SPDX-License-Identifier: GPL-3.0-or-later
// The IBus engine program: ibus-daemon starts it (the component file's exec line) and
// creates one engine object per input context it serves. Every engine types through the
// same setup, read from the settings store and read again when the store changes.

#include "typing_session.h"
#include "typing_setup.h"

#include "zelvano/core/unicode.h"
#include "zelvano/platform/registry_store.h"
#include "zelvano/platform/xdg_dirs.h"
#include "zelvano/storage/settings_store.h"
#include "zelvano/storage/typing_choice.h"

#include <ibus.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace zelvano::ibus {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBusName = "org.freedesktop.IBus.Zelvano";
constexpr const char* kEngineName = "zelvano";

static_assert(kShiftMask == IBUS_SHIFT_MASK && kControlMask == IBUS_CONTROL_MASK && kMod1Mask == IBUS_MOD1_MASK &&
              kMod4Mask == IBUS_MOD4_MASK && kSuperMask == IBUS_SUPER_MASK && kHyperMask == IBUS_HYPER_MASK &&
              kMetaMask == IBUS_META_MASK && kReleaseMask == IBUS_RELEASE_MASK && kLockMask == IBUS_LOCK_MASK);
static_assert(kKeyBackSpace == IBUS_KEY_BackSpace);

IBusText* TextOf(std::string_view utf8) {
    return ibus_text_new_from_string(std::string(utf8).c_str());
}

// The input context of one engine object.
class IBusContext final : public InputContext {
public:
    explicit IBusContext(IBusEngine* engine) : engine_(engine) {}

    void Commit(std::u16string_view text) override {
        if (!text.empty())
            ibus_engine_commit_text(engine_, TextOf(core::Utf16ToUtf8(text)));
    }

    void ShowPreedit(std::u16string_view text) override {
        const std::string utf8 = core::Utf16ToUtf8(text);
        IBusText* shown = TextOf(utf8);
        const auto length = static_cast<guint>(g_utf8_strlen(utf8.c_str(), -1));
        if (length != 0)
            ibus_text_append_attribute(shown, IBUS_ATTR_TYPE_UNDERLINE, IBUS_ATTR_UNDERLINE_SINGLE, 0,
                                       static_cast<gint>(length));
        // In commit mode the context itself commits what is shown when it loses the
        // focus or is reset.
        ibus_engine_update_preedit_text_with_mode(engine_, shown, length, length != 0, IBUS_ENGINE_PREEDIT_COMMIT);
    }

private:
    IBusEngine* engine_;
};

class Engine;

// What all engine objects of the process share: the setup, the store's watch, the list
// of engines that a change of the setup reaches.
class Typing {
public:
    static Typing& Get() {
        static Typing typing;
        return typing;
    }

    void Start(const fs::path& program) {
        storePath_ = platform::UserRegistryPath();
        dataFolder_ = platform::DataFolder();
        standardsFolder_ = EngineStandardsFolder(program);
        if (auto loaded = LoadTypingSetup(storePath_, dataFolder_, standardsFolder_))
            setup_ = std::move(*loaded);
        Watch(storePath_.parent_path());
        Watch(dataFolder_);
        Refresh(true);
    }

    const TypingSetup& Setup() const { return setup_; }
    const std::optional<ActiveProfile>& Active() const { return active_; }

    void Add(Engine* engine) { engines_.push_back(engine); }
    void Remove(Engine* engine) { std::erase(engines_, engine); }

    // A menu item of the indicator was chosen.
    void Choose(std::string_view item);

    // Reads the store again; the engines switch over only when what they type through changed.
    void Reload();

private:
    Typing() { Refresh(); }

    // Brings every engine to the setup's active profile, when it changed.
    void Refresh(bool force = false);
    void Watch(const fs::path& folder);
    static void OnChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer);
    static gboolean OnReloadDue(gpointer);

    TypingSetup setup_ = BuiltinTypingSetup({});
    std::optional<ActiveProfile> active_;
    core::ConversionSwitches switches_;
    std::vector<Engine*> engines_;
    std::vector<GFileMonitor*> monitors_;
    guint reloadTimer_ = 0;
    fs::path storePath_;
    fs::path dataFolder_;
    fs::path standardsFolder_;
};

class Engine {
public:
    explicit Engine(IBusEngine* engine) : engine_(engine), context_(engine), session_(context_) {
        Typing::Get().Add(this);
        Configure();
    }
    ~Engine() { Typing::Get().Remove(this); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void Configure() {
        const auto& active = Typing::Get().Active();
        if (active) {
            session_.Use(active->profile, active->direction, Typing::Get().Setup().switches);
        } else {
            session_.Use(std::nullopt, core::Direction::TopToBottom, {});
        }
    }

    bool ProcessKey(guint keyval, guint state) {
        return session_.ProcessKey(keyval, ibus_keyval_to_unicode(keyval), state);
    }
    void FocusIn() {
        focused_ = true;
        RegisterProperties();
    }
    void FocusOut() {
        focused_ = false;
        session_.ContextTookPreedit();
    }
    void Reset() { session_.ContextTookPreedit(); }
    void Disable() { session_.Flush(); }
    void SetContentType(guint purpose, guint hints) {
        session_.SetSecure(purpose == IBUS_INPUT_PURPOSE_PASSWORD || purpose == IBUS_INPUT_PURPOSE_PIN ||
                           (hints & IBUS_INPUT_HINT_PRIVATE) != 0);
    }
    void RegisterProperties();
    bool Focused() const { return focused_; }

private:
    IBusEngine* engine_;
    IBusContext context_;
    TypingSession session_;
    bool focused_ = false;
};

IBusProperty* RadioItem(const std::string& key, const std::string& label, bool checked) {
    return ibus_property_new(key.c_str(), PROP_TYPE_RADIO, TextOf(label), nullptr, nullptr, TRUE, TRUE,
                             checked ? PROP_STATE_CHECKED : PROP_STATE_UNCHECKED, nullptr);
}

IBusProperty* Separator() {
    return ibus_property_new("", PROP_TYPE_SEPARATOR, nullptr, nullptr, nullptr, TRUE, TRUE, PROP_STATE_UNCHECKED,
                             nullptr);
}

void Engine::RegisterProperties() {
    using Source = storage::TypingChoice::Source;
    const TypingSetup& setup = Typing::Get().Setup();
    const storage::TypingChoice& choice = setup.choice;

    const MenuTexts texts = MenuTextsFor(setup.language);
    IBusPropList* sources = ibus_prop_list_new();
    std::string shown = texts.off;
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        const bool checked = choice.source == Source::Profile && setup.profiles.current == slot;
        if (checked)
            shown = setup.names[slot];
        ibus_prop_list_append(sources, RadioItem("profile." + std::to_string(slot), setup.names[slot], checked));
    }
    if (!setup.standards.empty())
        ibus_prop_list_append(sources, Separator());
    for (const auto& standard : setup.standards) {
        const bool checked = choice.source == Source::Standard && choice.standard == standard.id;
        if (checked)
            shown = standard.name;
        ibus_prop_list_append(sources, RadioItem("standard." + standard.id, standard.name, checked));
    }
    ibus_prop_list_append(sources, Separator());
    ibus_prop_list_append(sources, RadioItem("off", texts.transliterationOff, choice.source == Source::Off));

    IBusPropList* directions = ibus_prop_list_new();
    for (const core::Direction direction : {core::Direction::TopToBottom, core::Direction::BottomToTop}) {
        ibus_prop_list_append(directions,
                              RadioItem(direction == core::Direction::TopToBottom ? "direction.0" : "direction.1",
                                        DirectionLabel(setup, choice, direction), choice.direction == direction));
    }

    IBusPropList* properties = ibus_prop_list_new();
    ibus_prop_list_append(properties,
                          ibus_property_new("source", PROP_TYPE_MENU, TextOf(shown), nullptr, TextOf(texts.profile),
                                            TRUE, TRUE, PROP_STATE_UNCHECKED, sources));
    ibus_prop_list_append(
        properties, ibus_property_new(
                        "direction", PROP_TYPE_MENU, TextOf(DirectionLabel(setup, choice, choice.direction)), nullptr,
                        TextOf(texts.direction), TRUE, choice.source != Source::Off, PROP_STATE_UNCHECKED, directions));
    ibus_engine_register_properties(engine_, properties);
}

void Typing::Choose(std::string_view item) {
    std::optional<std::size_t> slot;
    const auto choice = ChoiceForMenuItem(setup_, item, slot);
    if (!choice)
        return;
    setup_.choice = *choice;
    if (slot)
        setup_.profiles.current = *slot;
    // The choice is stored where the desktop program keeps its current profile, but a
    // store this version cannot use (damaged, another version's) is left to it.
    using platform::RegistryStore;
    const auto probe = RegistryStore::Open(storePath_, RegistryStore::Mode::ReadOnly);
    const bool usable = probe.missing || (probe.store && storage::ReadStoredVersion(probe.store.get()) ==
                                                             storage::StoredVersion::Current);
    bool saved = false;
    if (usable) {
        const auto opened = RegistryStore::Open(storePath_, RegistryStore::Mode::ReadWrite);
        saved = opened.store && storage::SaveTypingChoice(*opened.store, *choice, slot);
    }
    if (!saved)
        std::fprintf(stderr, "zelvano-ibus: the choice could not be stored in %s; it holds until the engine ends\n",
                     storePath_.c_str());
    Refresh(true);
}

void Typing::Reload() {
    auto loaded = LoadTypingSetup(storePath_, dataFolder_, standardsFolder_);
    if (!loaded)
        return;
    setup_ = std::move(*loaded);
    Refresh();
}

void Typing::Refresh(bool force) {
    auto active = ChooseActiveProfile(setup_);
    const bool changed = force || switches_ != setup_.switches || active.has_value() != active_.has_value() ||
                         (active && (active->profile != active_->profile || active->direction != active_->direction));
    active_ = std::move(active);
    switches_ = setup_.switches;
    for (Engine* engine : engines_) {
        if (changed)
            engine->Configure();
        if (engine->Focused())
            engine->RegisterProperties();
    }
}

void Typing::Watch(const fs::path& folder) {
    if (folder.empty())
        return;
    GFile* file = g_file_new_for_path(folder.c_str());
    GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (monitor == nullptr)
        return;
    g_signal_connect_data(monitor, "changed", reinterpret_cast<GCallback>(&Typing::OnChanged), nullptr, nullptr,
                          GConnectFlags{});
    monitors_.push_back(monitor);
}

void Typing::OnChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer) {
    if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED)
        return;
    // A save writes several files in a row: read once they are all written.
    Typing& typing = Get();
    if (typing.reloadTimer_ == 0)
        typing.reloadTimer_ = g_timeout_add(200, &Typing::OnReloadDue, nullptr);
}

gboolean Typing::OnReloadDue(gpointer) {
    Typing& typing = Get();
    typing.reloadTimer_ = 0;
    typing.Reload();
    return G_SOURCE_REMOVE;
}

// The GObject type of the engine objects: an IBusEngine with a pointer to its Engine.
struct EngineInstance {
    IBusEngine parent;
    Engine* engine;
};
struct EngineClass {
    IBusEngineClass parent;
};

void (*parentDestroy)(IBusObject*) = nullptr;

Engine* Of(IBusEngine* engine) {
    return reinterpret_cast<EngineInstance*>(engine)->engine;
}

gboolean OnProcessKeyEvent(IBusEngine* engine, guint keyval, guint, guint state) {
    return Of(engine)->ProcessKey(keyval, state) ? TRUE : FALSE;
}
void OnFocusIn(IBusEngine* engine) {
    Of(engine)->FocusIn();
}
void OnFocusOut(IBusEngine* engine) {
    Of(engine)->FocusOut();
}
void OnReset(IBusEngine* engine) {
    Of(engine)->Reset();
}
void OnEnable(IBusEngine* engine) {
    Of(engine)->Configure();
}
void OnDisable(IBusEngine* engine) {
    Of(engine)->Disable();
}
void OnSetContentType(IBusEngine* engine, guint purpose, guint hints) {
    Of(engine)->SetContentType(purpose, hints);
}
void OnPropertyActivate(IBusEngine*, const gchar* name, guint state) {
    if (state == PROP_STATE_CHECKED && name != nullptr)
        Typing::Get().Choose(name);
}
void OnDestroy(IBusObject* object) {
    auto* instance = reinterpret_cast<EngineInstance*>(object);
    delete instance->engine;
    instance->engine = nullptr;
    if (parentDestroy != nullptr)
        parentDestroy(object);
}

void ClassInit(gpointer klass, gpointer) {
    auto* engineClass = static_cast<IBusEngineClass*>(klass);
    engineClass->process_key_event = &OnProcessKeyEvent;
    engineClass->focus_in = &OnFocusIn;
    engineClass->focus_out = &OnFocusOut;
    engineClass->reset = &OnReset;
    engineClass->enable = &OnEnable;
    engineClass->disable = &OnDisable;
    engineClass->set_content_type = &OnSetContentType;
    engineClass->property_activate = &OnPropertyActivate;
    auto* objectClass = static_cast<IBusObjectClass*>(klass);
    parentDestroy = static_cast<IBusObjectClass*>(g_type_class_peek_parent(klass))->destroy;
    objectClass->destroy = &OnDestroy;
}

void InstanceInit(GTypeInstance* instance, gpointer) {
    auto* self = reinterpret_cast<EngineInstance*>(instance);
    self->engine = new Engine(&self->parent);
}

GType EngineType() {
    static const GType type =
        g_type_register_static_simple(ibus_engine_get_type(), "ZelvanoEngine", sizeof(EngineClass), &ClassInit,
                                      sizeof(EngineInstance), &InstanceInit, GTypeFlags{});
    return type;
}

void OnDisconnected(IBusBus*, gpointer) {
    ibus_quit();
}

fs::path ProgramPath(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        self = fs::absolute(argv0, ec);
    return self;
}

} // namespace
} // namespace zelvano::ibus

int main(int argc, char** argv) {
    using namespace zelvano::ibus;
    bool startedByDaemon = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--ibus") {
            startedByDaemon = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--ibus]\n"
                         "The Zelvano input method engine; ibus-daemon starts it with --ibus.\n",
                         argv[0]);
            return 2;
        }
    }
    ibus_init();
    IBusBus* bus = ibus_bus_new();
    if (!ibus_bus_is_connected(bus)) {
        std::fprintf(stderr, "zelvano-ibus: cannot connect to ibus-daemon\n");
        return 1;
    }
    g_signal_connect_data(bus, "disconnected", reinterpret_cast<GCallback>(&OnDisconnected), nullptr, nullptr,
                          GConnectFlags{});
    Typing::Get().Start(ProgramPath(argv[0]));

    IBusFactory* factory = ibus_factory_new(ibus_bus_get_connection(bus));
    ibus_factory_add_engine(factory, kEngineName, EngineType());
    if (startedByDaemon) {
        if (ibus_bus_request_name(bus, kBusName, 0) == 0) {
            std::fprintf(stderr, "zelvano-ibus: cannot take the name %s\n", kBusName);
            return 1;
        }
    } else {
        // Started by hand (while trying it out): announce the engine ourselves.
        IBusComponent* component = ibus_component_new(kBusName, "Zelvano", "6.0.0", "", "", "", "", "zelvano");
        ibus_component_add_engine(component,
                                  ibus_engine_desc_new(kEngineName, "Zelvano", "Type through a Zelvano profile", "ru",
                                                       "", "", "zelvano", "default"));
        ibus_bus_register_component(bus, component);
    }
    ibus_main();
    return 0;
}
