// SPDX-License-Identifier: GPL-3.0-or-later
#include "standards_command.h"

#include "fd_io.h"

#include "zelvano/storage/standards.h"

namespace zelvano::cli {
namespace {

void NoFolderMessage(const CliIo& io) {
    Message(io) << "no standards folder found: install Zelvano, or name the folder in ZELVANO_STANDARDS\n";
}

} // namespace

int RunStandardsList(const CliIo& io) {
    const auto folder = storage::StandardsFolder();
    if (folder.empty()) {
        NoFolderMessage(io);
        return kExitFailed;
    }
    const auto standards = storage::ReadStandardsIndex(folder);
    std::size_t idWidth = 0;
    for (const auto& s : standards)
        idWidth = std::max(idWidth, s.id.size());
    const std::string indent(idWidth + 2, ' ');
    OutputFile out(io.out);
    for (const auto& s : standards) {
        out.Write(s.id + std::string(idWidth + 2 - s.id.size(), ' ') + s.name + ", " + s.year + ", " +
                  (s.reversible ? "both ways" : "Cyrillic to Latin") + "\n");
        out.Write(indent + s.language + ": " + s.description + "\n");
        out.Write(indent + "Source: " + s.source + "\n");
    }
    return out.Finish() ? kExitOk : kExitFailed;
}

std::optional<std::filesystem::path> StandardProfileFile(const std::string& id, const CliIo& io, int& status) {
    const auto folder = storage::StandardsFolder();
    if (folder.empty()) {
        NoFolderMessage(io);
        status = kExitFailed;
        return std::nullopt;
    }
    if (!storage::FindStandard(storage::ReadStandardsIndex(folder), id)) {
        Message(io) << "unknown standard '" << id << "' ('zelvano-cli standards' lists them)\n";
        status = kExitUsage;
        return std::nullopt;
    }
    return storage::StandardProfilePath(folder, id);
}

} // namespace zelvano::cli
