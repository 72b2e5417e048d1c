#include "cli_settings.h"

#include "zelvano/core/builtin_profiles.h"

#include <charconv>

namespace zelvano::cli {

CliSettings DefaultCliSettings() {
    CliSettings settings;
    settings.profiles = BuiltinProfileSet();
    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot) {
        settings.slotNames[slot] = std::string(BuiltinProfileName(slot));
    }
    return settings;
}

CliSettings LoadCliSettings(std::ostream& /*err*/) { return DefaultCliSettings(); }

std::optional<std::size_t> FindProfileSlot(const CliSettings& settings, std::string_view nameOrNumber) {
    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot) {
        if (settings.slotNames[slot] == nameOrNumber) return slot;
    }
    std::size_t number = 0;
    const auto* end = nameOrNumber.data() + nameOrNumber.size();
    const auto [ptr, ec] = std::from_chars(nameOrNumber.data(), end, number);
    if (ec == std::errc() && ptr == end && number >= 1 && number <= kProfileSlotCount) return number - 1;
    return std::nullopt;
}

} // namespace zelvano::cli
