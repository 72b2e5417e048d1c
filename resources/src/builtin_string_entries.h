// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entries of the compiled-in language files; the arrays are generated at build time
// by zelvano_string_table_compiler.

#include "zelvano/resources/string_tables.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvano::resources::detail {

struct BuiltinStringEntry {
    StringSet set;
    std::uint16_t id;
    std::u16string_view text;
};

extern const BuiltinStringEntry kEnglishStringEntries[];
extern const std::size_t kEnglishStringEntryCount;
extern const BuiltinStringEntry kRussianStringEntries[];
extern const std::size_t kRussianStringEntryCount;

} // namespace zelvano::resources::detail
