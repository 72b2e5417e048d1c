// SPDX-License-Identifier: GPL-3.0-or-later
// The tag steps of an MP3 file: its ID3v2 tag through a replacement file (the ID3v1 tag
// going with it), or its ID3v1 tag written in place.

#include "safe_replace.h"
#include "translation_run.h"
#include "zelvano/files/id3v1_tag.h"
#include "zelvano/files/id3v2_tag.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano::files {

TagCodePage TranslationRun::TagCodePageOf(const std::string& path, int file, const struct stat& st, bool tagV2) {
    std::string text;
    std::string header(kId3v2HeaderSize, '\0');
    if (tagV2 && ::pread(file, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size())) {
        const std::size_t tagSize = Id3v2TagSize(header);
        std::string tag(tagSize, '\0');
        if (tagSize != 0 && tagSize <= static_cast<std::size_t>(st.st_size) &&
            ::pread(file, tag.data(), tag.size(), 0) == static_cast<ssize_t>(tag.size())) {
            text += Id3v2EightBitText(tag);
        }
    }
    Id3v1Tag v1{};
    if (request_.mp3TagV1 && static_cast<std::size_t>(st.st_size) >= kId3v1TagSize &&
        ::pread(file, v1.data(), v1.size(), st.st_size - static_cast<off_t>(kId3v1TagSize)) ==
            static_cast<ssize_t>(v1.size())) {
        text += Id3v1EightBitText(v1);
    }
    if (text.empty())
        return {{}, &legacy_};
    std::string codePage = CodePageOf(text, path, "tags");
    platform::LegacyCodec* codec = &Codec(codePage);
    return {std::move(codePage), codec};
}

bool TranslationRun::RewriteId3v2Tag(Folder& folder, const std::string& path, const std::string& name,
                                     platform::UniqueFd& file, const struct stat& st, const TagCodePage& tags) {
    std::string header(kId3v2HeaderSize, '\0');
    if (::pread(file.Get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        return false;
    const std::size_t tagSize = Id3v2TagSize(header);
    if (tagSize == 0 || tagSize > static_cast<std::size_t>(st.st_size))
        return false;
    std::string tag(tagSize, '\0');
    if (::pread(file.Get(), tag.data(), tag.size(), 0) != static_cast<ssize_t>(tag.size())) {
        Fail(path, "cannot read the ID3v2 tag: " + platform::ErrnoText(errno));
        return true;
    }
    const auto conversion = ConvertId3v2Tag(tag, tagStream_, *tags.codec);
    if (!conversion.notConverted.empty()) {
        // Its ID3v1 tag, written in place, still may be.
        Fail(path, "ID3v2 tag not converted: " + conversion.notConverted);
        return false;
    }
    if (!conversion.tag)
        return false;
    const std::string* converted = &*conversion.tag;
    if (run_.dryRun) {
        PlanRewrite(folder, FileChangeKind::TagRewrite, path, tags.codePage);
        return true;
    }
    std::string error;
    auto replacement = ReplacementFile::Create(folder.fd, error);
    if (!replacement || !WriteAll(replacement->Fd(), *converted, kNewContentWriteFailed, error) ||
        !CopyRange(file.Get(), static_cast<off_t>(tagSize), st.st_size, replacement->Fd(), error)) {
        Fail(path, error.empty() ? "cannot write the new tag" : error);
        return true;
    }
    const off_t newSize = static_cast<off_t>(converted->size()) + st.st_size - static_cast<off_t>(tagSize);
    if (request_.mp3TagV1 && st.st_size - static_cast<off_t>(tagSize) >= static_cast<off_t>(kId3v1TagSize)) {
        // Read from the original: the replacement may be open for writing only.
        Id3v1Tag v1{};
        const off_t from = st.st_size - static_cast<off_t>(kId3v1TagSize);
        const off_t at = newSize - static_cast<off_t>(kId3v1TagSize);
        const std::size_t unmappable = tags.codec->Unmappable();
        if (::pread(file.Get(), v1.data(), v1.size(), from) == static_cast<ssize_t>(v1.size()) &&
            ConvertId3v1Tag(v1, tagStream_, *tags.codec)) {
            if (tags.codec->Unmappable() != unmappable) {
                // The ID3v1 tag stays as it was; the ID3v2 tag holds Unicode and is converted.
                Fail(path, "ID3v1 tag " + CannotHold(tags.codePage, tags.codec->Unmappable() - unmappable));
            } else if (::pwrite(replacement->Fd(), v1.data(), v1.size(), at) != static_cast<ssize_t>(v1.size())) {
                Fail(path, "cannot write the tag: " + platform::ErrnoText(errno));
                return true;
            }
        }
    }
    ChangeSite site = RewriteSite(folder, name, file.Get(), st, replacement->Fd());
    if (!MayChange(FileChangeKind::TagRewrite, path, {}, site))
        return true;
    if (!replacement->Replace(name, file.Get(), st, folder.SetsGroup(), error, SwapMethod::Exchange,
                              site.keep ? &*site.keep : nullptr)) {
        Fail(path, error);
        return true;
    }
    closer_.Close(std::move(file));
    Report(FileChangeKind::TagRewrite, path, {}, tags.codePage);
    return true;
}

bool TranslationRun::CopyRange(int source, off_t from, off_t to, int target, std::string& error) {
    off_t at = from;
    while (at < to) {
        const ssize_t n = ::copy_file_range(source, &at, target, nullptr, static_cast<std::size_t>(to - at), 0);
        if (n > 0)
            continue;
        if (n == 0)
            break;
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
            error = "cannot copy the audio: " + platform::ErrnoText(errno);
            return false;
        }
        // No copy_file_range here: plain reads and writes.
        std::vector<char> buffer(1 << 16);
        while (at < to) {
            const ssize_t r = ::pread(source, buffer.data(),
                                      std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(to - at)), at);
            if (r <= 0) {
                error = "cannot read the audio: " + platform::ErrnoText(r < 0 ? errno : EIO);
                return false;
            }
            if (!WriteAll(target, std::string_view(buffer.data(), static_cast<std::size_t>(r)), kNewContentWriteFailed,
                          error))
                return false;
            at += r;
        }
    }
    if (at < to) {
        error = "the file became shorter while it was read";
        return false;
    }
    return true;
}

void TranslationRun::RewriteTag(Folder& folder, const std::string& path, const std::string& name, int file,
                                const struct stat& st, const TagCodePage& tags) {
    if (static_cast<std::size_t>(st.st_size) < kId3v1TagSize)
        return;
    const off_t at = st.st_size - static_cast<off_t>(kId3v1TagSize);
    Id3v1Tag tag{};
    const ssize_t n = ::pread(file, tag.data(), tag.size(), at);
    if (n != static_cast<ssize_t>(tag.size())) {
        Fail(path, "cannot read the tag: " + platform::ErrnoText(n < 0 ? errno : EIO));
        return;
    }
    const std::size_t unmappable = tags.codec->Unmappable();
    if (!ConvertId3v1Tag(tag, tagStream_, *tags.codec))
        return;
    if (tags.codec->Unmappable() != unmappable) {
        Fail(path, "ID3v1 tag " + CannotHold(tags.codePage, tags.codec->Unmappable() - unmappable));
        return;
    }
    ChangeSite site = RewriteSite(folder, name, file, st, -1);
    if (!MayChange(FileChangeKind::TagRewrite, path, {}, site))
        return;
    if (!run_.dryRun) {
        // 128 bytes in place with one write; the file keeps its length.
        const ssize_t w = ::pwrite(file, tag.data(), tag.size(), at);
        if (w != static_cast<ssize_t>(tag.size())) {
            Fail(path, "cannot write the tag: " + platform::ErrnoText(w < 0 ? errno : EIO));
            return;
        }
    }
    Report(FileChangeKind::TagRewrite, path, {}, tags.codePage);
}

} // namespace zelvano::files
