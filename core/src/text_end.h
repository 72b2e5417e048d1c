// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversion text ends at its first U+0000; nothing after it is read.

#include <string_view>

namespace zelvano::core::detail {

std::u16string_view UpToFirstNul(std::u16string_view text);

} // namespace zelvano::core::detail
