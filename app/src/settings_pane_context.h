// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The PaneDocument's view of the program state: the switches and the view options of the
// settings record, the slot names, and the application title in the
// interface language.

#include "zelvano/app/pane_document.h"
#include "zelvano/storage/settings_store.h"

namespace zelvano::app {

class SettingsPaneContext : public PaneContext {
public:
    explicit SettingsPaneContext(storage::PersistentState& state) : state_(state) {}

    core::ConversionSwitches Switches() const override;
    void SetSwitches(const core::ConversionSwitches& switches) override;
    PaneViewOptions ViewOptions() const override;
    std::string ProfileName(std::size_t slot) const override;
    std::string ApplicationTitle() const override;

private:
    storage::PersistentState& state_;
};

} // namespace zelvano::app
