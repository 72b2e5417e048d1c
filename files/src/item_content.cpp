// SPDX-License-Identifier: GPL-3.0-or-later
// The content step of a file: its text converted in the one encoding read from all of it,
// through a replacement file.

#include "safe_replace.h"
#include "translation_run.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::files {

void TranslationRun::ProcessFile(Folder& folder, const std::string& name, EntryKind kind) {
    // Links are never written through; pipes and devices hold no file content.
    if (kind == EntryKind::File)
        ConvertFileContent(folder, name);
    if (request_.name)
        RenameItem(folder, name, false);
}

void TranslationRun::ConvertFileContent(Folder& folder, const std::string& name) {
    const FileStep step = ChooseFileStep(request_, name);
    // The ID3v2 step goes wherever the content step does not.
    const bool tagV2 = request_.mp3TagV2 && step != FileStep::Content;
    if (step == FileStep::None && !tagV2)
        return;
    const std::string path = JoinPath(folder.path, name);
    // Read-write, as a file that may not be written is not to be converted either.
    platform::UniqueFd file(::openat(folder.fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.Valid()) {
        Fail(path, "cannot open the file for writing: " + platform::ErrnoText(errno));
        return;
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // The mode bits say read-only even to the super-user, whose open succeeds anyway.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        Fail(path, "not converted: the file is read-only");
        return;
    }
    if (step == FileStep::Content) {
        RewriteContent(folder, path, name, file, st);
        return;
    }
    const TagCodePage tags = TagCodePageOf(path, file.Get(), st, tagV2);
    if (tagV2 && RewriteId3v2Tag(folder, path, name, file, st, tags)) {
        return; // the ID3v1 tag went with it
    } else if (step == FileStep::Tag) {
        RewriteTag(folder, path, name, file.Get(), st, tags);
    }
}

void TranslationRun::RewriteContent(Folder& folder, const std::string& path, const std::string& name,
                                    platform::UniqueFd& file, const struct stat& st) {
    const TextKind kind = content_.Classify(file.Get(), st.st_size);
    if (!kind.error.empty() || !kind.notConverted.empty()) {
        Fail(path, kind.error.empty() ? kind.notConverted : kind.error);
        return;
    }
    std::string codePage;
    if (kind.encoding == TextEncoding::Legacy) {
        std::string sample(static_cast<std::size_t>(std::min<off_t>(st.st_size, kDetectionSample)), '\0');
        const ssize_t n = ::pread(file.Get(), sample.data(), sample.size(), 0);
        sample.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        codePage = CodePageOf(sample, path, "contents");
        content_.UseLegacy(Codec(codePage));
    }
    // First a pass that writes nothing: a file with nothing to convert is never copied,
    // and a temporary file is made only for one whose text changes.
    const auto probe = content_.Convert(file.Get(), st.st_size, kind.encoding, nullptr);
    if (!probe.error.empty()) {
        Fail(path, probe.error);
        return;
    }
    if (!probe.changed)
        return;
    if (probe.unmappable > 0) {
        Fail(path, CannotHold(codePage, probe.unmappable));
        return;
    }
    if (run_.dryRun) {
        PlanRewrite(folder, FileChangeKind::ContentRewrite, path, codePage);
        return;
    }
    std::string error;
    auto replacement = ReplacementFile::Create(folder.fd, error);
    if (!replacement) {
        Fail(path, error);
        return;
    }
    const auto result = content_.Convert(file.Get(), st.st_size, kind.encoding, &*replacement);
    if (!result.error.empty()) {
        Fail(path, result.error);
    } else if (result.unmappable > 0) {
        Fail(path, CannotHold(codePage, result.unmappable)); // the file changed since the first pass
    } else if (ChangeSite site = RewriteSite(folder, name, file.Get(), st, replacement->Fd());
               result.changed && MayChange(FileChangeKind::ContentRewrite, path, {}, site)) {
        if (replacement->Replace(name, file.Get(), st, folder.SetsGroup(), error, SwapMethod::Exchange,
                                 site.keep ? &*site.keep : nullptr)) {
            closer_.Close(std::move(file)); // frees the replaced content
            Report(FileChangeKind::ContentRewrite, path, {}, codePage);
        } else {
            Fail(path, error);
        }
    }
}

platform::LegacyCodec& TranslationRun::Codec(const std::string& codePage) {
    if (codePage == legacy_.Name())
        return legacy_;
    auto found = codecs_.find(codePage);
    if (found == codecs_.end()) {
        auto codec = platform::LegacyCodec::Open(codePage);
        if (!codec)
            return legacy_;
        found = codecs_.emplace(codePage, std::move(*codec)).first;
    }
    return found->second;
}

std::string TranslationRun::CodePageOf(std::string_view text, const std::string& path, const char* what) {
    if (!detect_) {
        if (diag::Enabled(diag::Category::Files))
            diag::Log(diag::Category::Files, path + ": " + what + " read in " + legacy_.Name() + " (as given)");
        return legacy_.Name();
    }
    platform::CodePageGuess guess = detector_.Detect(text, legacy_.Name());
    if (diag::Enabled(diag::Category::Files)) {
        diag::Log(diag::Category::Files, path + ": " + what + " read in " + guess.codePage +
                                             (guess.detected ? " (detected)" : " (the locale's: " + guess.why + ")"));
    }
    return std::move(guess.codePage);
}

std::string TranslationRun::CannotHold(const std::string& codePage, std::size_t count) {
    return "not converted: " + codePage + ", the file's code page, cannot hold " + std::to_string(count) +
           (count == 1 ? " character" : " characters") + " of the converted text";
}

} // namespace zelvano::files
