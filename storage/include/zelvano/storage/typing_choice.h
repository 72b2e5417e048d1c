// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the input method types through: the current profile the desktop program also
// uses (the "Options" record's currentProfile), or one of the standards, or nothing; and
// the direction. The input method's own part is kept in values of the application key
// beside "Options", which the desktop program's save leaves alone.

#include "zelvano/core/profile.h"
#include "zelvano/platform/registry_store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zelvano::storage {

struct TypingChoice {
    enum class Source : std::uint32_t { Profile = 0, Standard = 1, Off = 2 };
    Source source = Source::Profile;
    core::Direction direction = core::Direction::TopToBottom;
    std::string standard; // the standard's id, for Source::Standard

    friend bool operator==(const TypingChoice&, const TypingChoice&) = default;
};

// The stored choice; the defaults for whatever is missing or out of range.
TypingChoice ReadTypingChoice(const platform::RegistryStore& registry);

// Stores `choice` and, when given, `currentProfile` as the Options record's current
// profile (the rest of a stored record is kept; a store without one gets the defaults),
// in one transaction. A store without settings also gets the "Version" value, so that it
// reads back as this version's store. False when nothing was written.
bool SaveTypingChoice(platform::RegistryStore& registry, const TypingChoice& choice,
                      std::optional<std::size_t> currentProfile);

} // namespace zelvano::storage
