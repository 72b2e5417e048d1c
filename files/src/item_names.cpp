// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/files/item_names.h"

#include "zelvano/core/unicode.h"

#include <utility>

namespace zelvano::files {

NameParts SplitName(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

std::optional<std::string> UnsafeNameReason(std::string_view name) {
    if (name.empty())
        return "the new name is empty";
    if (name == "." || name == "..")
        return "the new name '" + std::string(name) + "' names a folder link";
    if (name.find('/') != std::string_view::npos)
        return "the new name '" + std::string(name) + "' contains '/'";
    if (name.find('\0') != std::string_view::npos)
        return "the new name contains a NUL character";
    return std::nullopt;
}

NameConverter::NameConverter(core::ConversionStream& stream, platform::LegacyCodec& legacy, std::string prefix,
                             std::string suffix)
    : stream_(stream), legacy_(legacy), prefix_(std::move(prefix)), suffix_(std::move(suffix)) {}

std::string NameConverter::NewName(std::string_view name) {
    const NameParts parts = SplitName(name);
    const bool utf8 = !core::FindInvalidUtf8(parts.base).has_value();
    text_ = utf8 ? core::Utf8ToUtf16(parts.base) : legacy_.DecodeAll(parts.base);
    converted_.clear();
    stream_.Feed(text_, converted_);
    stream_.Finish(converted_);

    std::string result;
    problem_.reset();
    if (utf8) {
        result = prefix_;
        result += converted_ == text_ ? std::string(parts.base) : core::Utf16ToUtf8(converted_);
        result += suffix_;
    } else {
        // A name in the legacy code page stays in it, prefix and suffix included.
        const std::u16string prefix = core::Utf8ToUtf16(prefix_);
        const std::u16string suffix = core::Utf8ToUtf16(suffix_);
        result = legacy_.EncodeAll(prefix);
        result += converted_ == text_ ? std::string(parts.base) : legacy_.EncodeAll(converted_);
        result += legacy_.EncodeAll(suffix);
        const std::u16string meant = prefix + (converted_ == text_ ? text_ : converted_) + suffix;
        if (legacy_.DecodeAll(result) != meant)
            problem_ = "the new name cannot be written in the code page " + legacy_.Name() + " of the old one";
    }
    result += parts.extension;
    return result;
}

} // namespace zelvano::files
