// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_list_tabs.h"

#include "zelvano/resources/string_ids.h"
#include "zelvano/ui/localizer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace zelvano::ui {
namespace {

constexpr int kPageRows = 10;

// Controls shared by both list tabs: the same ids in both.
constexpr int kTopLanguageLabel = ids::translation_tab::kTopLanguageLabel;
constexpr int kBottomLanguageLabel = ids::translation_tab::kBottomLanguageLabel;
constexpr int kTopToBottomBox = ids::translation_tab::kTopToBottom;
constexpr int kBottomToTopBox = ids::translation_tab::kBottomToTop;
constexpr int kAddButton = ids::translation_tab::kAdd;
constexpr int kDeleteButton = ids::translation_tab::kDelete;
static_assert(kTopLanguageLabel == ids::ignore_tab::kTopLanguageLabel &&
              kBottomLanguageLabel == ids::ignore_tab::kBottomLanguageLabel &&
              kTopToBottomBox == ids::ignore_tab::kTopToBottom && kBottomToTopBox == ids::ignore_tab::kBottomToTop &&
              kAddButton == ids::ignore_tab::kAdd && kDeleteButton == ids::ignore_tab::kDelete);

// TranslationTab.
constexpr int kTranslationTabId = ids::translation_tab::kWindow;
constexpr int kTranslationList = ids::translation_tab::kList;
constexpr int kTopBox = ids::translation_tab::kTopBox;
constexpr int kBottomBox = ids::translation_tab::kBottomBox;

// IgnoreTab.
constexpr int kIgnoreTabId = ids::ignore_tab::kWindow;
constexpr int kIgnoreGroup = ids::ignore_tab::kIgnoreGroup;
constexpr int kBeginLabel = ids::ignore_tab::kBeginLabel;
constexpr int kEndLabel = ids::ignore_tab::kEndLabel;
constexpr std::array<int, 4> kMarkerBoxes = {ids::ignore_tab::kBeginTop, ids::ignore_tab::kEndTop,
                                             ids::ignore_tab::kBeginBottom, ids::ignore_tab::kEndBottom};
constexpr int kIgnoreTextList = ids::ignore_tab::kList;
constexpr int kIgnoreTextGroup = ids::ignore_tab::kIgnoreTextGroup;
constexpr int kTextLabel = ids::ignore_tab::kTextLabel;
constexpr int kTextBox = ids::ignore_tab::kTextBox;

QLineEdit* NewTextBox(QWidget* parent, int id) {
    auto* box = new QLineEdit(parent);
    SetControlId(box, id);
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

} // namespace

// ---- ProfileListTab ------------------------------------------------------------------------

ProfileListTab::ProfileListTab(int windowId, int listId, int columns, QWidget* parent)
    : ProfileEditorTab(windowId, parent) {
    list_ = NewControl<EntryListView>(this, listId);
    model_ = new EntryListModel(columns, this);
    list_->setModel(model_);
    topToBottom_ = NewControl<QCheckBox>(this, kTopToBottomBox);
    bottomToTop_ = NewControl<QCheckBox>(this, kBottomToTopBox);
    add_ = NewControl<QPushButton>(this, kAddButton);
    delete_ = NewControl<QPushButton>(this, kDeleteButton);
    add_->setAutoDefault(false);
    delete_->setAutoDefault(false);
    connect(list_, &EntryListView::NavigationKey, this, &ProfileListTab::OnNavigationKey);
    connect(list_, &EntryListView::RowPressed, this, &ProfileListTab::OnRowPressed);
}

void ProfileListTab::SetActive(bool /*active*/) {
    list_->viewport()->update();
}

std::optional<int> ProfileListTab::IndexAfterKey(int key, int index, int count) {
    if (count <= 0)
        return std::nullopt;
    const int last = count - 1;
    switch (key) {
    case Qt::Key_PageUp:
        return std::max(index - kPageRows, 0);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_PageDown:
        return std::min(index + kPageRows, last);
    case Qt::Key_End:
        return last;
    case Qt::Key_Up:
        if (index <= 0)
            return std::nullopt;
        return index - 1;
    case Qt::Key_Down:
        if (index >= last)
            return std::nullopt;
        return index + 1;
    default:
        return std::nullopt;
    }
}

std::optional<std::size_t>
ProfileListTab::SearchLongestPrefix(std::u16string_view typed, std::size_t count,
                                    const std::function<std::u16string_view(std::size_t)>& keyOf) {
    // A key begins with the first n characters of the text exactly when its common prefix
    // with the text is n long or longer: one pass finds the longest n and its first entry.
    std::optional<std::size_t> found;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < count && longest < typed.size(); ++i) {
        const std::u16string_view key = keyOf(i);
        const std::size_t limit = std::min(key.size(), typed.size());
        std::size_t common = 0;
        while (common < limit && core::CompareChars(key[common], typed[common]) == 0)
            ++common;
        if (common > longest) {
            longest = common;
            found = i;
        }
    }
    return found;
}

void ProfileListTab::FillList() {
    PointModelAtProfile();
    const int count = EntryCount();
    if (count == 0)
        selection_ = -1;
    else if (selection_ >= count)
        selection_ = count - 1;
    SelectRow(selection_);
    ShowSelected();
}

void ProfileListTab::SelectRow(int index) {
    selection_ = index;
    QItemSelectionModel* marks = list_->selectionModel();
    if (index < 0) {
        marks->clear();
        return;
    }
    const QModelIndex row = model_->index(index, 0);
    marks->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(row);
}

void ProfileListTab::ShowSelected() {
    if (selection_ < 0)
        return;
    typingSearch_ = false;
    ShowEntry(static_cast<std::size_t>(selection_));
    typingSearch_ = true;
}

void ProfileListTab::SearchTyped(const QString& typed, const std::function<std::u16string_view(std::size_t)>& keyOf) {
    if (!typingSearch_)
        return;
    const std::u16string text = ToUtf16(typed);
    if (const auto found = SearchLongestPrefix(text, static_cast<std::size_t>(EntryCount()), keyOf))
        SelectRow(static_cast<int>(*found));
}

void ProfileListTab::RefreshAfterEdit() {
    FillList();
    list_->setFocus(Qt::OtherFocusReason);
}

template <typename Entry, typename Same>
void ProfileListTab::AddEntry(std::vector<Entry>& entries, Entry entry, bool empty, Same same) {
    if (entry.directions != 0 && !empty) {
        auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return same(e, entry); });
        if (found != entries.end()) {
            found->directions = entry.directions;
        } else {
            entries.push_back(std::move(entry));
            found = entries.end() - 1;
        }
        selection_ = static_cast<int>(found - entries.begin());
        RefreshAfterEdit();
    }
    emit ProfileChanged();
}

template <typename Entry> void ProfileListTab::RemoveSelected(std::vector<Entry>& entries) {
    if (selection_ < 0)
        return;
    entries.erase(entries.begin() + selection_);
    if (entries.empty())
        selection_ = -1;
    RefreshAfterEdit();
    emit ProfileChanged();
}

std::uint32_t ProfileListTab::CheckedDirections() const {
    return (topToBottom_->isChecked() ? core::kTopToBottomBit : 0u) |
           (bottomToTop_->isChecked() ? core::kBottomToTopBit : 0u);
}

void ProfileListTab::SetDirectionTexts() {
    topToBottom_->setText(ShownAsText(DirectionLabelText(Profile(), core::Direction::TopToBottom)));
    bottomToTop_->setText(ShownAsText(DirectionLabelText(Profile(), core::Direction::BottomToTop)));
}

void ProfileListTab::OnNavigationKey(int key) {
    if (const auto index = IndexAfterKey(key, selection_, EntryCount())) {
        SelectRow(*index);
        ShowSelected();
    }
}

void ProfileListTab::OnRowPressed(int row) {
    if (row < 0 || row >= EntryCount())
        return;
    SelectRow(row);
    ShowSelected();
}

// ---- TranslationTab ------------------------------------------------------------------------

TranslationTab::TranslationTab(QWidget* parent) : ProfileListTab(kTranslationTabId, kTranslationList, 4, parent) {
    topLabel_ = NewControl<QLabel>(this, kTopLanguageLabel);
    bottomLabel_ = NewControl<QLabel>(this, kBottomLanguageLabel);
    top_ = NewTextBox(this, kTopBox);
    bottom_ = NewTextBox(this, kBottomBox);
    topLabel_->setBuddy(top_);
    bottomLabel_->setBuddy(bottom_);

    auto* layout = new QGridLayout(this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    layout->addWidget(list_, 0, 0, 1, 3);
    layout->addLayout(buttons, 0, 3);
    layout->addWidget(topLabel_, 1, 0);
    layout->addWidget(top_, 1, 1);
    layout->addWidget(topToBottom_, 1, 2, 1, 2);
    layout->addWidget(bottomLabel_, 2, 0);
    layout->addWidget(bottom_, 2, 1);
    layout->addWidget(bottomToTop_, 2, 2, 1, 2);
    layout->setRowStretch(0, 1);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 1);

    list_->setColumnWidth(0, DialogUnitsX(this, 70));
    list_->setColumnWidth(1, DialogUnitsX(this, 40));
    list_->setColumnWidth(2, DialogUnitsX(this, 40));
    list_->setColumnWidth(3, DialogUnitsX(this, 70));

    // Keyboard order: the list, the pair's boxes, then the buttons.
    setTabOrder(list_, top_);
    setTabOrder(top_, bottom_);
    setTabOrder(bottom_, topToBottom_);
    setTabOrder(topToBottom_, bottomToTop_);
    setTabOrder(bottomToTop_, add_);
    setTabOrder(add_, delete_);

    connect(add_, &QPushButton::clicked, this, &TranslationTab::Add);
    connect(delete_, &QPushButton::clicked, this, &TranslationTab::Remove);
    connect(top_, &QLineEdit::textChanged, this, [this](const QString& text) {
        SearchTyped(text, [this](std::size_t i) { return std::u16string_view(Profile().translation[i].top); });
    });
    connect(bottom_, &QLineEdit::textChanged, this, [this](const QString& text) {
        SearchTyped(text, [this](std::size_t i) { return std::u16string_view(Profile().translation[i].bottom); });
    });
}

void TranslationTab::Load() {
    RunTextsStep();
    FillList();
}

void TranslationTab::RunTextsStep() {
    const QString topName = FromUtf8(Profile().LangTop);
    const QString bottomName = FromUtf8(Profile().LangBottom);
    topLabel_->setText(ShownAsText(topName));
    bottomLabel_->setText(ShownAsText(bottomName));
    SetDirectionTexts();
    model_->SetHeaders({topName, kTopToBottomArrow, kBottomToTopArrow, bottomName});
    top_->setAccessibleName(topName);
    bottom_->setAccessibleName(bottomName);
}

int TranslationTab::EntryCount() const {
    return static_cast<int>(Profile().translation.size());
}

void TranslationTab::PointModelAtProfile() {
    model_->ShowPairs(&Profile().translation);
}

void TranslationTab::ShowEntry(std::size_t index) {
    const core::TranslationPair& pair = Profile().translation[index];
    top_->setText(FromUtf16(pair.top));
    bottom_->setText(FromUtf16(pair.bottom));
    topToBottom_->setChecked((pair.directions & core::kTopToBottomBit) != 0);
    bottomToTop_->setChecked((pair.directions & core::kBottomToTopBit) != 0);
}

void TranslationTab::Add() {
    core::TranslationPair pair{ToUtf16(top_->text()), ToUtf16(bottom_->text()), CheckedDirections()};
    const bool empty = pair.top.empty() && pair.bottom.empty();
    AddEntry(Profile().translation, std::move(pair), empty,
             [](const core::TranslationPair& a, const core::TranslationPair& b) { return core::PairsEqual(a, b); });
}

void TranslationTab::Remove() {
    RemoveSelected(Profile().translation);
}

// ---- IgnoreTab -----------------------------------------------------------------------------

IgnoreTab::IgnoreTab(QWidget* parent) : ProfileListTab(kIgnoreTabId, kIgnoreTextList, 3, parent) {
    auto* markerGroup = NewControl<QGroupBox>(this, kIgnoreGroup);
    beginLabel_ = NewControl<QLabel>(markerGroup, kBeginLabel);
    endLabel_ = NewControl<QLabel>(markerGroup, kEndLabel);
    topLabel_ = NewControl<QLabel>(markerGroup, kTopLanguageLabel);
    bottomLabel_ = NewControl<QLabel>(markerGroup, kBottomLanguageLabel);
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        markers_[i] = NewTextBox(markerGroup, kMarkerBoxes[i]);
        // Every change of the text, not only typing: an input method, an accessibility tool
        // or the program's own hot key over the accessibility bus sets the text as a whole.
        connect(markers_[i], &QLineEdit::textChanged, this, [this, i] { MarkerEdited(i); });
    }
    auto* markerLayout = new QGridLayout(markerGroup);
    markerLayout->addWidget(beginLabel_, 0, 1);
    markerLayout->addWidget(endLabel_, 0, 2);
    markerLayout->addWidget(topLabel_, 1, 0);
    markerLayout->addWidget(markers_[core::BeginTop], 1, 1);
    markerLayout->addWidget(markers_[core::EndTop], 1, 2);
    markerLayout->addWidget(bottomLabel_, 2, 0);
    markerLayout->addWidget(markers_[core::BeginBottom], 2, 1);
    markerLayout->addWidget(markers_[core::EndBottom], 2, 2);

    auto* textGroup = NewControl<QGroupBox>(this, kIgnoreTextGroup);
    textLabel_ = NewControl<QLabel>(textGroup, kTextLabel);
    text_ = NewTextBox(textGroup, kTextBox);
    textLabel_->setBuddy(text_);
    topToBottom_->setParent(textGroup);
    bottomToTop_->setParent(textGroup);
    add_->setParent(textGroup);
    delete_->setParent(textGroup);
    auto* textLayout = new QGridLayout(textGroup);
    textLayout->addWidget(textLabel_, 0, 0);
    textLayout->addWidget(text_, 0, 1);
    textLayout->addWidget(topToBottom_, 1, 0, 1, 2);
    textLayout->addWidget(bottomToTop_, 2, 0, 1, 2);
    textLayout->addWidget(add_, 3, 0);
    textLayout->addWidget(delete_, 4, 0);
    textLayout->setRowStretch(5, 1);

    auto* layout = new QGridLayout(this);
    layout->addWidget(markerGroup, 0, 0);
    layout->addWidget(list_, 1, 0);
    layout->addWidget(textGroup, 0, 1, 2, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);

    list_->setColumnWidth(0, DialogUnitsX(this, 70));
    list_->setColumnWidth(1, DialogUnitsX(this, 40));
    list_->setColumnWidth(2, DialogUnitsX(this, 40));

    setTabOrder(markers_[core::BeginTop], markers_[core::EndTop]);
    setTabOrder(markers_[core::EndTop], markers_[core::BeginBottom]);
    setTabOrder(markers_[core::BeginBottom], markers_[core::EndBottom]);
    setTabOrder(markers_[core::EndBottom], list_);
    setTabOrder(list_, text_);
    setTabOrder(text_, topToBottom_);
    setTabOrder(topToBottom_, bottomToTop_);
    setTabOrder(bottomToTop_, add_);
    setTabOrder(add_, delete_);

    connect(add_, &QPushButton::clicked, this, &IgnoreTab::Add);
    connect(delete_, &QPushButton::clicked, this, &IgnoreTab::Remove);
    connect(text_, &QLineEdit::textChanged, this, [this](const QString& text) {
        SearchTyped(text, [this](std::size_t i) { return std::u16string_view(Profile().ignoreText[i].text); });
    });
}

void IgnoreTab::Load() {
    for (std::size_t i = 0; i < markers_.size(); ++i)
        markers_[i]->setText(FromUtf16(Profile().markers[i]));
    RunTextsStep();
    FillList();
}

void IgnoreTab::Save() {
    for (std::size_t i = 0; i < markers_.size(); ++i)
        Profile().markers[i] = ToUtf16(markers_[i]->text());
}

void IgnoreTab::RunTextsStep() {
    const QString topName = FromUtf8(Profile().LangTop);
    const QString bottomName = FromUtf8(Profile().LangBottom);
    topLabel_->setText(ShownAsText(topName));
    bottomLabel_->setText(ShownAsText(bottomName));
    SetDirectionTexts();
    model_->SetHeaders({WithoutMnemonic(textLabel_->text()), kTopToBottomArrow, kBottomToTopArrow});
    const QString begin = AccessibleNameOf(beginLabel_->text());
    const QString end = AccessibleNameOf(endLabel_->text());
    markers_[core::BeginTop]->setAccessibleName(begin + u' ' + topName);
    markers_[core::EndTop]->setAccessibleName(end + u' ' + topName);
    markers_[core::BeginBottom]->setAccessibleName(begin + u' ' + bottomName);
    markers_[core::EndBottom]->setAccessibleName(end + u' ' + bottomName);
    text_->setAccessibleName(AccessibleNameOf(textLabel_->text()));
    if (auto* group = qobject_cast<QGroupBox*>(text_->parentWidget()))
        list_->setAccessibleName(AccessibleNameOf(group->title()));
}

int IgnoreTab::EntryCount() const {
    return static_cast<int>(Profile().ignoreText.size());
}

void IgnoreTab::PointModelAtProfile() {
    model_->ShowIgnoreTexts(&Profile().ignoreText);
}

void IgnoreTab::ShowEntry(std::size_t index) {
    const core::IgnoreTextEntry& entry = Profile().ignoreText[index];
    text_->setText(FromUtf16(entry.text));
    topToBottom_->setChecked((entry.directions & core::kTopToBottomBit) != 0);
    bottomToTop_->setChecked((entry.directions & core::kBottomToTopBit) != 0);
}

void IgnoreTab::Add() {
    core::IgnoreTextEntry entry{ToUtf16(text_->text()), CheckedDirections()};
    const bool empty = entry.text.empty();
    AddEntry(Profile().ignoreText, std::move(entry), empty,
             [](const core::IgnoreTextEntry& a, const core::IgnoreTextEntry& b) {
                 return core::CompareStrings(a.text, b.text) == 0;
             });
}

void IgnoreTab::Remove() {
    RemoveSelected(Profile().ignoreText);
}

void IgnoreTab::MarkerEdited(std::size_t index) {
    // A marker edit goes into the working profile at once, like every other edit, so that
    // Export, Copy Profile, a Reset of other parts and Apply all see what the boxes show.
    // Loading the boxes from the profile changes nothing.
    std::u16string text = ToUtf16(markers_[index]->text());
    if (Profile().markers[index] == text)
        return;
    Profile().markers[index] = std::move(text);
    emit ProfileChanged();
}

} // namespace zelvano::ui
