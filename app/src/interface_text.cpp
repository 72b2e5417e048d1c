// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface_text.h"

namespace zelvano::app {
namespace {

std::string Lookup(const storage::PersistentState& state, resources::StringSet set, std::uint16_t id,
                   const std::string& fallback) {
    auto text = resources::LoadString(state.interfaceLanguage, set, id);
    return text ? *text : fallback;
}

} // namespace

std::string MessageText(const storage::PersistentState& state, std::uint16_t id, const std::string& fallback) {
    return Lookup(state, resources::StringSet::Message, id, fallback);
}

std::string ControlText(const storage::PersistentState& state, std::uint16_t id, const std::string& fallback) {
    return Lookup(state, resources::StringSet::Control, id, fallback);
}

} // namespace zelvano::app
