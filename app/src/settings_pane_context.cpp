// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_pane_context.h"

#include "command_ids.h"
#include "interface_text.h"

namespace zelvano::app {

core::ConversionSwitches SettingsPaneContext::Switches() const {
    return state_.settings.Switches();
}

void SettingsPaneContext::SetSwitches(const core::ConversionSwitches& s) {
    state_.settings.useTransliteration = s.useTransliteration ? 1 : 0;
    state_.settings.useIgnore = s.useIgnore ? 1 : 0;
    state_.settings.useIgnoreText = s.useIgnoreText ? 1 : 0;
    state_.settings.copyIgnore = s.copyIgnore ? 1 : 0;
}

PaneViewOptions SettingsPaneContext::ViewOptions() const {
    const storage::Settings& s = state_.settings;
    return {s.scrollText != 0, s.captionProfile != 0, s.captionSymbolCount != 0, s.statusSymbolCount != 0};
}

std::string SettingsPaneContext::ProfileName(std::size_t slot) const {
    return slot < state_.storage.profileNames.size() ? state_.storage.profileNames[slot] : std::string();
}

std::string SettingsPaneContext::ApplicationTitle() const {
    return MessageText(state_, ids::kMainWindow, "Zelvano");
}

} // namespace zelvano::app
