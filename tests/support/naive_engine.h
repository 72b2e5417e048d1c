// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The conversion rules written as plainly as possible: at each position the marker step,
// the ignore-text step and the table step scan every row for every key length. Slow by
// design; the fast engine and the stream are checked against it.

#include "zelvano/core/engine.h"

namespace zelvano::testing {

std::u16string NaiveConvert(std::u16string_view text, core::Direction direction, const core::Profile& profile,
                            const core::ConversionSwitches& switches);

} // namespace zelvano::testing
