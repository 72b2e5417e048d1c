// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Options dialog (204): a page list on the left ("General", "View", "Hot Keys",
// "Profile"), the page area, and OK / Cancel / Apply. Modeless, created hidden once by the
// main window and only shown and hidden afterwards.
//
// It edits a working copy of the live state (taken at creation and at every hiding, so
// hiding drops unapplied edits) and publishes it on Apply: every page stores into the
// copy (General, View, Hot Keys, Profile), changed profiles and a changed language are
// copied to the live state, then the settings record and the storage choices, and
// SettingsApplied() tells the main window to apply the live SettingsChanges.

#include "zelvano/resources/string_ids.h"
#include "zelvano/ui/options_page.h"

#include <QDialog>

#include <array>

class QListWidget;
class QPushButton;
class QStackedWidget;

namespace zelvano::ui {

class HotKeysPage;

enum OptionsPageIndex : int {
    kGeneralPage = 0,
    kViewPage = 1,
    kHotKeysPage = 2,
    kProfilePage = 3,
};
inline constexpr int kOptionsPageCount = 4;

// Dialog and control ids.
inline constexpr int kOptionsDialogId = ids::options::kWindow;
inline constexpr int kGeneralPageId = ids::general_page::kWindow;
inline constexpr int kViewPageId = ids::view_page::kWindow;
inline constexpr int kHotKeysPageId = ids::hot_keys_page::kWindow;
inline constexpr int kProfilePageId = ids::profile_page::kWindow;
inline constexpr int kPageListId = ids::options::kPageList;
inline constexpr int kOkId = ids::options::kOk;
inline constexpr int kCancelId = ids::options::kCancel;
inline constexpr int kApplyId = ids::options::kApply;

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // `live` is the process's state; the dialog reads it for the working copy, writes it
    // only on Apply, and keeps a reference for its whole life.
    explicit OptionsDialog(storage::PersistentState& live, QWidget* parent = nullptr);
    ~OptionsDialog() override;

    // Puts the profile editor into the "Profile" slot in place of the empty page there,
    // fills it from the working copy and takes ownership of it.
    void SetProfilePage(OptionsPage* page);

    // Re-applies every text in the live interface language, keeping the page shown.
    void Relocalize();
    // Apply: every page stores into the working copy, which is then published.
    void Apply();

    OptionsPage& Page(int index) const { return *pages_.at(static_cast<std::size_t>(index)); }
    // The "Hot Keys" page, which the main window tells when the keys cannot be system-wide
    // and asks when it takes keys.
    HotKeysPage& HotKeys() const { return *hotKeysPage_; }
    int CurrentPage() const;
    void ShowPage(int index);
    const OptionsWorkingCopy& Working() const { return working_; }

signals:
    // The working copy was published: the main window applies the live SettingsChanges.
    void SettingsApplied();

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ReloadWorkingCopy();
    void SetPage(int index, OptionsPage* page);
    void OrderButtonsLast();
    void LocalizePageList();
    void NameDropDownLists();

    storage::PersistentState& live_;
    OptionsWorkingCopy working_;
    QListWidget* pageList_ = nullptr;
    QStackedWidget* pageArea_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
    std::array<OptionsPage*, kOptionsPageCount> pages_{};
    HotKeysPage* hotKeysPage_ = nullptr;
};

} // namespace zelvano::ui
