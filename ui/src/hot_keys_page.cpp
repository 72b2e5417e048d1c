// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/hot_keys_page.h"

#include "zelvano/resources/string_ids.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/options_dialog.h"
#include "zelvano/ui/virtual_keys.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelvano::ui {
namespace {

// Message ids of the page's own texts.
constexpr std::uint16_t kFieldPrompt = ids::kHotKeyFieldPrompt;
constexpr std::uint16_t kBareKeyRefused = ids::kBareHotKeyRefused;
constexpr std::uint16_t kChordMoves = ids::kHotKeyMoves;

QString Label(const std::string& text) {
    return QString::fromStdString(text);
}

// A QKeySequenceEdit that takes exactly one chord and hands it over at once, where Qt's
// own edit waits a second for up to three more ("Ctrl+Alt+Q, ..."). Esc, Tab, Backspace
// and Delete alone are the field's own keys, as in the desktops' key-binding editors.
class HotKeyField final : public QKeySequenceEdit {
public:
    using QKeySequenceEdit::QKeySequenceEdit;

    std::function<void(QKeyCombination)> onChord;
    std::function<void()> onCancel;
    std::function<void()> onClear;
    std::function<void(bool)> onFocus;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        event->accept();
        const int key = event->key();
        switch (key) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_unknown:
            return; // a chord is made when its key comes
        default:
            break;
        }
        const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
        if (held == Qt::NoModifier || (held == Qt::ShiftModifier && key == Qt::Key_Backtab)) {
            switch (key) {
            case Qt::Key_Escape:
                onCancel();
                return;
            case Qt::Key_Backspace:
            case Qt::Key_Delete:
                onClear();
                return;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                focusNextPrevChild(key == Qt::Key_Tab);
                return;
            default:
                break;
            }
        }
        onChord(QKeyCombination(event->modifiers(), static_cast<Qt::Key>(key)));
    }
    // Qt's edit starts its wait for a further chord here.
    void keyReleaseEvent(QKeyEvent* event) override { event->accept(); }
    void focusInEvent(QFocusEvent* event) override {
        QKeySequenceEdit::focusInEvent(event);
        onFocus(true);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QKeySequenceEdit::focusOutEvent(event);
        onFocus(false);
    }
    void hideEvent(QHideEvent* event) override {
        QKeySequenceEdit::hideEvent(event);
        onFocus(false);
    }
};

} // namespace

HotKeysPage::HotKeysPage(const storage::PersistentState& live, storage::SettingsChanges& changes, QWidget* parent)
    : OptionsPage(parent), live_(live), changes_(changes) {
    setObjectName(QStringLiteral("HotKeysPage"));

    auto* keysGroup = new QGroupBox(this);
    SetControlId(keysGroup, ids::hot_keys_page::kKeysGroup);
    auto* actionLabel = new QLabel(keysGroup);
    SetControlId(actionLabel, ids::hot_keys_page::kActionLabel);
    actions_ = new QComboBox(keysGroup);
    SetControlId(actions_, ids::hot_keys_page::kActions);
    auto* keyLabel = new QLabel(keysGroup);
    SetControlId(keyLabel, ids::hot_keys_page::kKeyLabel);
    auto* field = new HotKeyField(keysGroup);
    field_ = field;
    SetControlId(field_, ids::hot_keys_page::kKeyField);
    note_ = new QLabel(keysGroup);
    note_->setWordWrap(true);
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note_->hide();
    actionLabel->setBuddy(actions_);
    keyLabel->setBuddy(field_);
    auto* keysLayout = new QGridLayout(keysGroup);
    keysLayout->addWidget(actionLabel, 0, 0);
    keysLayout->addWidget(actions_, 0, 1);
    keysLayout->addWidget(keyLabel, 1, 0);
    keysLayout->addWidget(field_, 1, 1);
    keysLayout->addWidget(note_, 2, 0, 1, 2);
    keysLayout->setColumnStretch(1, 1);

    auto* autoGroup = new QGroupBox(this);
    SetControlId(autoGroup, ids::hot_keys_page::kAutoGroup);
    topToBottom_ = new QRadioButton(autoGroup);
    SetControlId(topToBottom_, ids::hot_keys_page::kTopToBottom);
    bottomToTop_ = new QRadioButton(autoGroup);
    SetControlId(bottomToTop_, ids::hot_keys_page::kBottomToTop);
    auto* autoLayout = new QVBoxLayout(autoGroup);
    autoLayout->addWidget(topToBottom_);
    autoLayout->addWidget(bottomToTop_);

    globalKeysNote_ = NewControl<QLabel>(this, ids::hot_keys_page::kGlobalKeysNote);
    globalKeysNote_->setWordWrap(true);
    globalKeysNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    globalKeysNote_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(globalKeysNote_);
    layout->addWidget(keysGroup);
    layout->addWidget(autoGroup);
    layout->addStretch(1);

    bindings_.IndexRadios(
        {topToBottom_, bottomToTop_}, [](auto& w) -> auto& { return w.settings.autoDirection; });

    connect(actions_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refilling_)
            SelectAction(index);
    });
    field->onChord = [this](QKeyCombination combination) { ChordTyped(combination); };
    field->onCancel = [this] { CancelEditing(); };
    // As in the system's hot-key fields, Backspace or Delete alone clears the field.
    field->onClear = [this] {
        field_->clear();
        ShowNote({});
    };
    field->onFocus = [this](bool focused) {
        if (focused && !editing_)
            atFocusIn_ = field_->keySequence();
        // Focus events come only to a widget of the active window.
        SetEditing(focused && field_->isVisible() && field_->isEnabled());
    };
    field_->setEnabled(false);
}

void HotKeysPage::SetEditingHandler(std::function<void(bool)> handler) {
    editingHandler_ = std::move(handler);
}

void HotKeysPage::SetEditing(bool editing) {
    if (editing == editing_)
        return;
    editing_ = editing;
    if (editingHandler_)
        editingHandler_(editing);
}

QString HotKeysPage::Message(std::uint16_t id, const char* fallback) const {
    const auto text = resources::LoadStringUtf16(language_, resources::StringSet::Message, id);
    return text ? QString::fromStdU16String(*text) : QString::fromUtf8(fallback);
}

void HotKeysPage::ShowNote(const QString& text) {
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
    field_->setAccessibleDescription(text);
}

void HotKeysPage::SetGlobalKeysAvailable(bool available) {
    globalKeysNote_->setVisible(!available);
}

void HotKeysPage::Fill(const OptionsWorkingCopy& working) {
    entries_ = working.settings.hotKeys;
    bindings_.Fill(working);
    ShowNote({});
    ShowEntry();
}

void HotKeysPage::Store(OptionsWorkingCopy& working, storage::SettingsChanges&) {
    StoreField();
    working.settings.hotKeys = entries_;
    bindings_.Store(working);
}

void HotKeysPage::Relocalize(storage::LanguageId language) {
    language_ = language;
    if (auto* line = field_->findChild<QLineEdit*>())
        line->setPlaceholderText(Message(kFieldPrompt, "Press a hot key"));
    ShowNote({});
    refilling_ = true;
    LocalizeWindow(this, kHotKeysPageId, language);
    refilling_ = false;
    Initialise();
    OptionBindings::NameControlsAfterLabels(this);
}

void HotKeysPage::ActivationChanged(bool active) {
    // The current profile may have changed in the main window since the page was filled.
    if (active)
        Initialise();
}

void HotKeysPage::Initialise() {
    const core::Profile& profile = live_.profiles.profiles.at(live_.profiles.current);
    const QString forward = Label(profile.LangTop + " -> " + profile.LangBottom);
    const QString backward = Label(profile.LangBottom + " -> " + profile.LangTop);
    refilling_ = true;
    if (actions_->count() > 1) {
        actions_->setItemText(0, forward);
        actions_->setItemText(1, backward);
    }
    actions_->setCurrentIndex(selected_ < actions_->count() ? selected_ : -1);
    refilling_ = false;
    topToBottom_->setText(QString(forward).replace(QLatin1Char('&'), QStringLiteral("&&")));
    bottomToTop_->setText(QString(backward).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void HotKeysPage::SelectAction(int index) {
    if (selected_ >= 0)
        StoreField();
    selected_ = index >= 0 && index < static_cast<int>(storage::kHotKeyCount) ? index : -1;
    ShowNote({});
    ShowEntry();
}

void HotKeysPage::StoreField() {
    if (selected_ < 0)
        return;
    auto& entry = entries_[static_cast<std::size_t>(selected_)];
    const QKeySequence typed = field_->keySequence();
    // Untouched, the field shows the entry (as far as a key sequence can): leave it.
    if (typed == KeySequenceOfHotKey(entry))
        return;
    storage::HotKeyBinding binding;
    if (!typed.isEmpty()) {
        const auto converted = HotKeyOfCombination(typed[static_cast<uint>(typed.count() - 1)]);
        // The field only takes such chords from the keyboard; one set otherwise (say,
        // through the accessibility bus) is not stored either.
        if (!converted || !core::IsSystemWideChord(*converted))
            return;
        binding = *converted;
    }
    if (binding == entry)
        return;
    if (binding.IsSet()) {
        for (std::size_t other = 0; other < entries_.size(); ++other) {
            if (other != static_cast<std::size_t>(selected_) && entries_[other] == binding)
                entries_[other] = {};
        }
    }
    entry = binding;
    changes_.hotKeysChanged = true;
}

void HotKeysPage::ShowEntry() {
    refilling_ = true;
    field_->setKeySequence(selected_ >= 0 ? KeySequenceOfHotKey(entries_[static_cast<std::size_t>(selected_)])
                                          : QKeySequence());
    refilling_ = false;
    field_->setEnabled(selected_ >= 0);
}

void HotKeysPage::ChordTyped(QKeyCombination combination) {
    if (selected_ < 0)
        return;
    const auto binding = HotKeyOfCombination(combination);
    // A key without a virtual-key code (most media keys) cannot be kept: nothing changes.
    if (!binding)
        return;
    const QKeySequence shown = KeySequenceOfHotKey(*binding);
    if (!core::IsSystemWideChord(*binding)) {
        ShowNote(Message(kBareKeyRefused, "A hot key needs Ctrl, Alt or Super; only F1 to F12 may be used alone."));
        return;
    }
    field_->setKeySequence(shown);
    // Whose chord this was: it moves to this action when the entry is stored.
    QString note;
    for (std::size_t other = 0; other < entries_.size(); ++other) {
        if (static_cast<int>(other) != selected_ && entries_[other] == *binding) {
            note = Message(kChordMoves, "%1 is the hot key of \"%2\": it moves to this action, and \"%2\" will have "
                                        "no hot key.")
                       .arg(shown.toString(QKeySequence::NativeText), actions_->itemText(static_cast<int>(other)));
            break;
        }
    }
    ShowNote(note);
}

void HotKeysPage::CancelEditing() {
    field_->setKeySequence(atFocusIn_);
    ShowNote({});
    actions_->setFocus(Qt::OtherFocusReason);
}

} // namespace zelvano::ui
