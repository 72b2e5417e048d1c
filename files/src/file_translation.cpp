// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/files/file_translation.h"

#include "translation_run.h"
#include "zelvano/platform/legacy_codepage.h"
#include "zelvano/platform/posix_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace zelvano::files {
namespace {

bool EndsWithMp3(std::string_view name) {
    if (name.size() < 4)
        return false;
    const std::string_view tail = name.substr(name.size() - 4);
    constexpr std::string_view kMp3 = ".mp3";
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (c != kMp3[i])
            return false;
    }
    return true;
}

// Drops trailing slashes ("/" stays).
std::string TrimmedPath(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

FileStep ChooseFileStep(const FileTranslationRequest& request, std::string_view fileName) {
    const bool mp3TagOption = request.mp3TagV1 || request.mp3TagV2;
    if (request.entry && !(mp3TagOption && EndsWithMp3(fileName)))
        return FileStep::Content;
    if (request.mp3TagV1)
        return FileStep::Tag;
    return FileStep::None;
}

bool TranslatePath(FileTranslationRequest& request, const FileTranslationSettings& settings,
                   const FileTranslationRun& run) {
    if (request.path.empty() || settings.profiles == nullptr || request.profileIndex >= core::kProfileSlotCount) {
        return false;
    }
    const std::string path = TrimmedPath(request.path);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    struct stat target {};
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &target) != 0)
        return false; // a link to nothing names nothing to translate
    auto legacy = platform::LegacyCodec::Open(settings.legacyCodePage);
    if (!legacy)
        return false;

    const bool fileOption = request.name || request.entry || request.mp3TagV1 || request.mp3TagV2;
    if (!S_ISDIR(st.st_mode)) {
        if (!fileOption)
            return true;
        const auto slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        platform::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        TranslationRun translation(request, settings, run, *legacy);
        if (!dir.Valid()) {
            if (run.onFailure)
                run.onFailure(FileFailure{path, "cannot enter the containing folder: " + platform::ErrnoText(errno)});
            return true;
        }
        translation.TranslateFile(dir.Get(), folder, name, KindOfMode(st.st_mode));
        return true;
    }

    if (request.allFiles && !fileOption)
        request.allFiles = false;
    if (!request.allFiles && !request.allFolders && !request.allSubFolders && !request.selectedFolder)
        return false;
    TranslationRun translation(request, settings, run, *legacy);
    translation.TranslateFolder(path);
    return true;
}

} // namespace zelvano::files
