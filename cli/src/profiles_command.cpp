// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles_command.h"

#include "fd_io.h"

#include "zelvano/core/unicode.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>

namespace zelvano::cli {
namespace {

// Width of a UTF-8 string in characters, for aligning columns.
std::size_t Characters(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string PadRight(const std::string& s, std::size_t width) {
    const std::size_t n = Characters(s);
    return n >= width ? s : s + std::string(width - n, ' ');
}

const std::map<std::string, core::ListingView>& ViewNames() {
    static const std::map<std::string, core::ListingView> names = {
        {"translation", core::ListingView::Translation},
        {"ignore", core::ListingView::Ignore},
        {"ignore-text", core::ListingView::IgnoreText},
        {"all", core::ListingView::All},
    };
    return names;
}

} // namespace

int RunProfilesList(const CliSettings& settings, const CliIo& io) {
    std::size_t nameWidth = 0;
    std::size_t directionWidth = 0;
    std::array<std::string, core::kProfileSlotCount> directions;
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        const core::Profile& p = settings.profiles.profiles[slot];
        directions[slot] = p.LangTop + " -> " + p.LangBottom;
        nameWidth = std::max(nameWidth, Characters(settings.slotNames[slot]));
        directionWidth = std::max(directionWidth, Characters(directions[slot]));
    }
    OutputFile out(io.out);
    for (std::size_t slot = 0; slot < core::kProfileSlotCount; ++slot) {
        const std::size_t rows = core::RowCount(settings.profiles.profiles[slot]);
        std::string line = (slot + 1 < 10 ? " " : "") + std::to_string(slot + 1) + "  " +
                           PadRight(settings.slotNames[slot], nameWidth) + "  " +
                           PadRight(directions[slot], directionWidth) + "  " + std::to_string(rows) +
                           (rows == 1 ? " row" : " rows") + (slot == settings.profiles.current ? "  (current)" : "");
        out.Write(line + "\n");
    }
    return out.Finish() ? kExitOk : kExitFailed;
}

void AddProfilesShowOptions(CLI::App& command, ProfilesOptions& options) {
    command.add_option("PROFILE", options.which, "Slot name, number 1 to 10, or 'all' (default: current)");
    command.add_option("--view", options.view, "translation, ignore, ignore-text or all")
        ->check(CLI::IsMember({"translation", "ignore", "ignore-text", "all"}));
}

int RunProfilesShow(const ProfilesOptions& options, const CliSettings& settings, const CliIo& io) {
    std::size_t choice = settings.profiles.current;
    if (options.which == "all") {
        choice = core::kAllProfilesChoice;
    } else if (!options.which.empty()) {
        const auto found = FindProfileSlot(settings, options.which);
        if (!found) {
            Message(io) << "unknown profile '" << options.which << "' (use a slot name, a number 1 to 10 or 'all')\n";
            return kExitUsage;
        }
        choice = *found;
    }
    const core::ListingView view = ViewNames().at(options.view);
    std::u16string listing =
        core::BuildProfileListing(settings.profiles, settings.slotNames, choice, view, settings.listingStrings);
    // The listing's lines end with CR LF, as in the window; a terminal wants LF. A CR of the
    // profile's own data is kept.
    const std::string crlf = core::Utf16ToUtf8(listing);
    std::string text;
    text.reserve(crlf.size());
    for (std::size_t i = 0; i < crlf.size(); ++i) {
        if (crlf[i] != '\r' || i + 1 == crlf.size() || crlf[i + 1] != '\n')
            text.push_back(crlf[i]);
    }
    OutputFile out(io.out);
    out.Write(text);
    return out.Finish() ? kExitOk : kExitFailed;
}

} // namespace zelvano::cli
