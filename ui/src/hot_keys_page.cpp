#include "zelvano/ui/hot_keys_page.h"

#include "zelvano/resources/string_ids.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/options_dialog.h"
#include "zelvano/ui/virtual_keys.h"

#include <QComboBox>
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

QString Label(const std::string& text) {
    return QString::fromStdString(text);
}

// The combination `back` places before the end of a sequence (1 is the newest).
QKeyCombination FromEnd(const QKeySequence& sequence, int back) {
    return sequence[static_cast<uint>(sequence.count() - back)];
}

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
    field_ = new QKeySequenceEdit(keysGroup);
    SetControlId(field_, ids::hot_keys_page::kKeyField);
    // As in the system's hot-key fields, Backspace or Delete alone clears the field.
    field_->installEventFilter(this);
    actionLabel->setBuddy(actions_);
    keyLabel->setBuddy(field_);
    auto* keysLayout = new QGridLayout(keysGroup);
    keysLayout->addWidget(actionLabel, 0, 0);
    keysLayout->addWidget(actions_, 0, 1);
    keysLayout->addWidget(keyLabel, 1, 0);
    keysLayout->addWidget(field_, 1, 1);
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

    bindings_.indexRadios(
        {topToBottom_, bottomToTop_}, [](auto& w) -> auto& { return w.settings.autoDirection; });

    connect(actions_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refilling_)
            selectAction(index);
    });
    connect(field_, &QKeySequenceEdit::editingFinished, this, &HotKeysPage::normaliseField);
    field_->setEnabled(false);
}

void HotKeysPage::setGlobalKeysAvailable(bool available) {
    globalKeysNote_->setVisible(!available);
}

void HotKeysPage::fill(const OptionsWorkingCopy& working) {
    entries_ = working.settings.hotKeys;
    bindings_.fill(working);
    showEntry();
}

void HotKeysPage::store(OptionsWorkingCopy& working, storage::SettingsChanges&) {
    storeField();
    working.settings.hotKeys = entries_;
    bindings_.store(working);
}

void HotKeysPage::relocalize(storage::LanguageId language) {
    refilling_ = true;
    localizeWindow(this, kHotKeysPageId, language);
    refilling_ = false;
    initialise();
    OptionBindings::nameControlsAfterLabels(this);
}

void HotKeysPage::activationChanged(bool active) {
    // The current profile may have changed in the main window since the page was filled.
    if (active)
        initialise();
}

void HotKeysPage::initialise() {
    const Profile& profile = live_.profiles.profiles.at(live_.profiles.current);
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

void HotKeysPage::selectAction(int index) {
    if (selected_ >= 0)
        storeField();
    selected_ = index >= 0 && index < static_cast<int>(storage::kHotKeyCount) ? index : -1;
    showEntry();
}

void HotKeysPage::storeField() {
    if (selected_ < 0)
        return;
    auto& entry = entries_[static_cast<std::size_t>(selected_)];
    const QKeySequence typed = field_->keySequence();
    // Untouched, the field shows the entry (as far as a key sequence can): leave it.
    if (typed == keySequenceOfHotKey(entry))
        return;
    storage::HotKeyBinding binding;
    if (!typed.isEmpty()) {
        const auto converted = hotKeyOfCombination(FromEnd(typed, 1));
        if (!converted)
            return;
        binding = *converted;
    }
    if (binding != entry) {
        entry = binding;
        changes_.hotKeysChanged = true;
    }
}

void HotKeysPage::showEntry() {
    refilling_ = true;
    shown_ = selected_ >= 0 ? keySequenceOfHotKey(entries_[static_cast<std::size_t>(selected_)]) : QKeySequence();
    field_->setKeySequence(shown_);
    refilling_ = false;
    field_->setEnabled(selected_ >= 0);
}

bool HotKeysPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            shown_ = QKeySequence();
            field_->clear();
            return true;
        }
    }
    return OptionsPage::eventFilter(watched, event);
}

void HotKeysPage::normaliseField() {
    const QKeySequence typed = field_->keySequence();
    // One combination, shown as it will be stored: the newest key replaces the ones before,
    // a key that cannot be stored puts back what was shown, and Meta is dropped.
    QKeySequence normalised = shown_;
    if (typed.isEmpty()) {
        normalised = typed;
    } else if (const auto binding = hotKeyOfCombination(FromEnd(typed, 1))) {
        normalised = keySequenceOfHotKey(*binding);
    }
    shown_ = normalised;
    if (normalised == typed)
        return;
    field_->setKeySequence(normalised);
}

} // namespace zelvano::ui
