// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by the widget tests: finding a control by its id, and the live state as
// the program holds it right after loading the defaults.

#include "zelvano/core/builtin_profiles.h"
#include "zelvano/storage/settings_store.h"
#include "zelvano/ui/localizer.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace zelvano::testing {

// The control with `id` inside `root` (the first one in creation order), of type T.
template <typename T> T* Control(QWidget* root, int id) {
    for (T* widget : root->findChildren<T*>()) {
        if (ui::ControlId(widget) == id)
            return widget;
    }
    ADD_FAILURE() << "no control " << id;
    return nullptr;
}

// Default settings, the built-in profiles with the first one current, and the changes that
// loading leaves for the main window to apply once.
inline storage::PersistentState LoadedState() {
    storage::PersistentState state;
    state.profiles = core::BuiltinProfileSet();
    state.profiles.current = 0;
    state.changes = storage::SettingsChanges::AtLoad();
    return state;
}

} // namespace zelvano::testing
