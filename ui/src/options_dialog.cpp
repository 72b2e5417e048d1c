// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/options_dialog.h"

#include "zelvano/ui/general_page.h"
#include "zelvano/ui/hot_keys_page.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/view_page.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHideEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zelvano::ui {
namespace {

// Stands in the "Profile" slot until the profile editor is handed in.
class EmptyOptionsPage : public OptionsPage {
public:
    using OptionsPage::OptionsPage;
    void Fill(const OptionsWorkingCopy&) override {}
    void Store(OptionsWorkingCopy&, storage::SettingsChanges&) override {}
    void Relocalize(storage::LanguageId) override {}
};

constexpr std::array<int, kOptionsPageCount> kPageWindowIds = {kGeneralPageId, kViewPageId, kHotKeysPageId,
                                                               kProfilePageId};

} // namespace

OptionsWorkingCopy WorkingCopyOf(const storage::PersistentState& live) {
    OptionsWorkingCopy working;
    working.interfaceLanguage = live.interfaceLanguage;
    working.settings = live.settings;
    working.profiles = live.profiles;
    working.storage = live.storage;
    return working;
}

OptionsDialog::OptionsDialog(storage::PersistentState& live, QWidget* parent)
    : QDialog(parent), live_(live), working_(WorkingCopyOf(live)) {
    setObjectName(QStringLiteral("OptionsDialog"));
    setModal(false);

    pageList_ = new QListWidget(this);
    SetControlId(pageList_, kPageListId);
    pageArea_ = new QStackedWidget(this);
    ok_ = new QPushButton(this);
    SetControlId(ok_, kOkId);
    cancel_ = new QPushButton(this);
    SetControlId(cancel_, kCancelId);
    apply_ = new QPushButton(this);
    SetControlId(apply_, kApplyId);
    ok_->setDefault(true);

    auto* layout = new QGridLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(pageList_, 1);
    left->addWidget(ok_);
    left->addWidget(cancel_);
    left->addWidget(apply_);
    layout->addLayout(left, 0, 0);
    layout->addWidget(pageArea_, 0, 1);
    layout->setColumnStretch(1, 1);

    SetPage(kGeneralPage, new GeneralPage(live_, live_.changes));
    SetPage(kViewPage, new ViewPage(live_, live_.changes));
    hotKeysPage_ = new HotKeysPage(live_, live_.changes);
    SetPage(kHotKeysPage, hotKeysPage_);
    SetPage(kProfilePage, new EmptyOptionsPage);

    connect(pageList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < kOptionsPageCount)
            pageArea_->setCurrentIndex(row);
    });
    connect(ok_, &QPushButton::clicked, this, [this] {
        Apply();
        hide();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &OptionsDialog::Apply);

    Relocalize();
    for (OptionsPage* page : pages_)
        page->Fill(working_);
    ShowPage(kGeneralPage);
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::SetPage(int index, OptionsPage* page) {
    SetWindowId(page, kPageWindowIds.at(static_cast<std::size_t>(index)));
    OptionsPage*& slot = pages_.at(static_cast<std::size_t>(index));
    const bool shown = slot != nullptr && pageArea_->currentIndex() == index;
    if (slot != nullptr) {
        pageArea_->removeWidget(slot);
        slot->deleteLater();
    }
    slot = page;
    pageArea_->insertWidget(index, page);
    if (shown)
        pageArea_->setCurrentIndex(index);
    OrderButtonsLast();
}

void OptionsDialog::OrderButtonsLast() {
    // Tab goes from the page list through the page's controls, then to OK, Cancel and
    // Apply. A page put in later adds its controls at the end of the chain: the buttons
    // move behind the last control of any page.
    QWidget* last = pageList_;
    for (QWidget* widget = pageList_->nextInFocusChain(); widget != pageList_; widget = widget->nextInFocusChain()) {
        if (pageArea_->isAncestorOf(widget))
            last = widget;
    }
    QWidget::setTabOrder(last, ok_);
    QWidget::setTabOrder(ok_, cancel_);
    QWidget::setTabOrder(cancel_, apply_);
}

void OptionsDialog::SetProfilePage(OptionsPage* page) {
    if (page == nullptr)
        return;
    SetPage(kProfilePage, page);
    page->Relocalize(live_.interfaceLanguage);
    page->Fill(working_);
}

int OptionsDialog::CurrentPage() const {
    return pageArea_->currentIndex();
}

void OptionsDialog::ShowPage(int index) {
    if (index < 0 || index >= kOptionsPageCount)
        return;
    pageList_->setCurrentRow(index);
    pageArea_->setCurrentIndex(index);
}

void OptionsDialog::LocalizePageList() {
    const int shown = pageArea_->currentIndex();
    {
        const QSignalBlocker blocker(pageList_);
        LocalizeWindow(this, kOptionsDialogId, live_.interfaceLanguage);
        pageList_->setCurrentRow(shown);
    }
    pageList_->setAccessibleName(windowTitle());
    // The list is exactly as wide as its longest item in this language; the page area takes
    // the rest, however wide a page asks the dialog to be.
    pageList_->setFixedWidth(pageList_->sizeHintForColumn(0) + 4 * pageList_->frameWidth() + 16);
}

void OptionsDialog::Relocalize() {
    LocalizePageList();
    for (OptionsPage* page : pages_)
        page->Relocalize(live_.interfaceLanguage);
    NameDropDownLists();
}

void OptionsDialog::NameDropDownLists() {
    // A screen reader meets the list of an open drop-down as a control of its own.
    const auto combos = findChildren<QComboBox*>();
    for (QComboBox* combo : combos) {
        QString name = combo->accessibleName();
        if (name.isEmpty()) {
            if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(combo))
                name = accessible->text(QAccessible::Name);
        }
        if (!name.isEmpty())
            combo->view()->setAccessibleName(name);
    }
}

void OptionsDialog::Apply() {
    storage::SettingsChanges& changes = live_.changes;
    for (OptionsPage* page : pages_)
        page->Store(working_, changes);
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        if (changes.profileChanged[slot])
            live_.profiles.profiles[slot] = working_.profiles.profiles[slot];
    }
    if (changes.languageChanged)
        live_.interfaceLanguage = working_.interfaceLanguage;
    // The main window changes the current profile, the conversion switches and the
    // placement directly, also while this dialog is open: the working copy's values of
    // those fields are stale, and publishing them would undo the user's choice.
    storage::Settings published = working_.settings;
    const storage::Settings& current = live_.settings;
    published.currentProfile = current.currentProfile;
    published.windowPlacement = current.windowPlacement;
    published.useTransliteration = current.useTransliteration;
    published.useIgnore = current.useIgnore;
    published.useIgnoreText = current.useIgnoreText;
    published.copyIgnore = current.copyIgnore;
    live_.settings = published;
    live_.storage = working_.storage;
    emit SettingsApplied();
}

void OptionsDialog::ReloadWorkingCopy() {
    working_ = WorkingCopyOf(live_);
    for (OptionsPage* page : pages_)
        page->Fill(working_);
}

void OptionsDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A window manager's minimising is not a hiding of the dialog.
    if (!event->spontaneous())
        ReloadWorkingCopy();
}

void OptionsDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        const bool active = isActiveWindow();
        for (OptionsPage* page : pages_)
            page->ActivationChanged(active);
    }
}

} // namespace zelvano::ui
