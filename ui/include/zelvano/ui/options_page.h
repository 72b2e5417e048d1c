// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Options dialog's working copy and the one interface its pages share.
//
// The dialog keeps a private copy of the live state; every page fills its controls from that
// copy and stores them back into it. Apply then publishes the copy (see OptionsDialog).
// Pages read the live state only for what they show of it (the current profile's language
// names, the live interface language that a language change is measured against).

#include "zelvano/core/profile.h"
#include "zelvano/storage/settings.h"
#include "zelvano/storage/settings_store.h"

#include <QWidget>

namespace zelvano::ui {

// What the Options dialog edits: copies of the live interface language, settings record,
// profiles (with their slot names in `storage.profileNames`) and storage choices.
struct OptionsWorkingCopy {
    storage::LanguageId interfaceLanguage = storage::kDefaultLanguage;
    storage::Settings settings;
    core::ProfileSet profiles;
    storage::StorageSettings storage;
};

// The working copy of the live state as it is now.
OptionsWorkingCopy WorkingCopyOf(const storage::PersistentState& live);

// One page of the Options dialog ("General", "View", "Hot Keys", "Profile").
class OptionsPage : public QWidget {
public:
    using QWidget::QWidget;

    // Sets every control from the working copy.
    virtual void Fill(const OptionsWorkingCopy& working) = 0;
    // Reads the controls back into the working copy and sets the flags of `changes` that
    // this page owns (they stay set until the main window applies them).
    virtual void Store(OptionsWorkingCopy& working, storage::SettingsChanges& changes) = 0;
    // Re-applies every text in `language` and re-runs the page's own initialisation,
    // keeping its selections.
    virtual void Relocalize(storage::LanguageId language) = 0;
    // The dialog was activated (true) or deactivated (false).
    virtual void ActivationChanged(bool /*active*/) {}
};

} // namespace zelvano::ui
