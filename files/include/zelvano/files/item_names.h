// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// New names of files and folders: the base/extension split, the conversion of the base with
// prefix and suffix, and the names a file system must never be given.

#include "zelvano/core/engine.h"
#include "zelvano/platform/legacy_codepage.h"

#include <optional>
#include <string>
#include <string_view>

namespace zelvano::files {

struct NameParts {
    std::string_view base;
    std::string_view extension; // from the last dot on, dot included; empty when there is none
};

// Splits at the last dot unless that dot is the first character: "a.b.txt" gives "a.b" and
// ".txt"; ".profile" and "readme" are all base.
NameParts SplitName(std::string_view name);

// Why `name` cannot be given to an item (empty, ".", "..", a '/' or a NUL in it), or nothing.
std::optional<std::string> UnsafeNameReason(std::string_view name);

// Builds new names: prefix + converted base + suffix + extension, the extension unconverted.
// A name of valid UTF-8 is read and written as UTF-8, any other as the legacy code page.
class NameConverter {
public:
    // `stream` converts with the run's profile, direction and switches; it is reused for
    // every name, which spares building the profile's tables once per name.
    NameConverter(core::ConversionStream& stream, platform::LegacyCodec& legacy, std::string prefix,
                  std::string suffix);

    std::string NewName(std::string_view name);
    // Why the name NewName gave last cannot be used, or nothing: a name in the legacy code
    // page whose new letters that code page cannot hold (they would be written as "?").
    const std::optional<std::string>& Problem() const { return problem_; }

private:
    core::ConversionStream& stream_;
    platform::LegacyCodec& legacy_;
    std::string prefix_;
    std::string suffix_;
    std::u16string text_;
    std::u16string converted_;
    std::optional<std::string> problem_;
};

} // namespace zelvano::files
