// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The interface words of a profile listing in one interface language.

#include "zelvano/core/profile_listing.h"
#include "zelvano/resources/string_tables.h"

namespace zelvano::resources {

// Strings 62002 "Translation", 62003 "Ignore", 62004 "Ignore text", 62015 "Begin" and
// 62016 "End" of the message set; a word the tables lack keeps its English default.
core::ListingStrings ListingStringsFor(const InterfaceStrings& strings);
core::ListingStrings ListingStringsFor(LanguageId language);

} // namespace zelvano::resources
