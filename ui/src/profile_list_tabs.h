// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two list tabs of the profile editor: the translation table and the ignore markers
// with the ignore-text list. Their lists are views over the working profile's own rows
// (a model, no copied items), so a table of thousands of rows fills at once.

#include "entry_list.h"
#include "profile_editor_tab.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelvano::ui {

// The scheme both list tabs follow: a selection index (-1 for none), filling the list,
// showing the selected entry, keys, Add, Delete and the incremental search.
class ProfileListTab : public ProfileEditorTab {
    Q_OBJECT
public:
    ProfileListTab(int windowId, int listId, int columns, QWidget* parent);

    int SelectionIndex() const { return selection_; }
    EntryListView& List() { return *list_; }
    EntryListModel& Model() { return *model_; }

    void SetActive(bool active) override;

    // The new selection index after a navigation key, or nothing when the key changes
    // nothing (-1 for no selection).
    static std::optional<int> IndexAfterKey(int key, int index, int count);
    // The first entry whose key begins with the longest prefix of `typed` that any key
    // begins with; nothing for an empty text or when no key shares its first character.
    static std::optional<std::size_t> SearchLongestPrefix(std::u16string_view typed, std::size_t count,
                                                          const std::function<std::u16string_view(std::size_t)>& keyOf);

protected:
    virtual int EntryCount() const = 0;
    // Puts entry `index` into the edit boxes and check boxes.
    virtual void ShowEntry(std::size_t index) = 0;
    virtual void PointModelAtProfile() = 0;

    // Removes all rows and adds one per entry; keeps the selection index in range and shows
    // the selected entry.
    void FillList();
    // Makes `index` the selection index, marks its row and scrolls to it.
    void SelectRow(int index);
    void ShowSelected();
    // Runs the incremental search over `keyOf` for the text typed into a box.
    void SearchTyped(const QString& typed, const std::function<std::u16string_view(std::size_t)>& keyOf);
    // After an Add or a Delete: fill, mark the selected row and focus the list.
    void RefreshAfterEdit();
    // Add, in either list: an entry the same as `entry` by `same` takes its directions, or
    // `entry` is appended; either becomes the selection. Without a direction, or when the
    // boxes are `empty`, nothing is added. The profile is reported changed either way.
    template <typename Entry, typename Same>
    void AddEntry(std::vector<Entry>& entries, Entry entry, bool empty, Same same);
    // Delete, in either list: removes the selected entry, if there is one.
    template <typename Entry> void RemoveSelected(std::vector<Entry>& entries);
    // The directions word of the two direction check boxes.
    std::uint32_t CheckedDirections() const;
    void SetDirectionTexts();

    EntryListView* list_ = nullptr;
    EntryListModel* model_ = nullptr;
    QCheckBox* topToBottom_ = nullptr;
    QCheckBox* bottomToTop_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    int selection_ = -1;
    // Off while the boxes are filled, so filling them does not start the search.
    bool typingSearch_ = true;

private:
    void OnNavigationKey(int key);
    void OnRowPressed(int row);
};

class TranslationTab : public ProfileListTab {
    Q_OBJECT
public:
    explicit TranslationTab(QWidget* parent);

    void Load() override;
    void RunTextsStep() override;

    QLineEdit& TopBox() { return *top_; }
    QLineEdit& BottomBox() { return *bottom_; }

protected:
    int EntryCount() const override;
    void ShowEntry(std::size_t index) override;
    void PointModelAtProfile() override;

private:
    void Add();
    void Remove();

    QLabel* topLabel_ = nullptr;
    QLabel* bottomLabel_ = nullptr;
    QLineEdit* top_ = nullptr;
    QLineEdit* bottom_ = nullptr;
};

class IgnoreTab : public ProfileListTab {
    Q_OBJECT
public:
    explicit IgnoreTab(QWidget* parent);

    void Load() override;
    void Save() override;
    void RunTextsStep() override;

    QLineEdit& MarkerBox(std::size_t index) { return *markers_[index]; }
    QLineEdit& TextBox() { return *text_; }

protected:
    int EntryCount() const override;
    void ShowEntry(std::size_t index) override;
    void PointModelAtProfile() override;

private:
    void Add();
    void Remove();
    void MarkerEdited(std::size_t index);

    QLabel* topLabel_ = nullptr;
    QLabel* bottomLabel_ = nullptr;
    QLabel* beginLabel_ = nullptr;
    QLabel* endLabel_ = nullptr;
    QLabel* textLabel_ = nullptr;
    std::array<QLineEdit*, 4> markers_{};
    QLineEdit* text_ = nullptr;
};

} // namespace zelvano::ui
