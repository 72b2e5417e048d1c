// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded mutational input for the content step and the ID3v2 tag rewrite: texts in every
// encoding with stray bytes, NULs, lone surrogates and signatures put in, and tags of every
// version with bytes flipped, inserted, deleted and flags set. On every case: a file reported
// unchanged, or listed, keeps every byte; a rewritten text file is the whole text converted in
// the one encoding its bytes declare, mark kept; the audio after a tag keeps every byte; and
// mutagen, an independent reader, reads every rewritten tag with no frame gone. This test
// also runs under AddressSanitizer and UndefinedBehaviorSanitizer.
//
// ZELVANO_FUZZ_CASES sets the number of cases of each test, ZELVANO_FUZZ_SEED the seed.
#include "temp_tree.h"
#include "translate_helpers.h"
#include "zelvano/core/unicode.h"
#include "zelvano/files/id3v2_tag.h"
#include "zelvano/platform/legacy_codepage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>

namespace zelvano::files::testing {
namespace {

int Cases(int fallback) {
    const char* n = std::getenv("ZELVANO_FUZZ_CASES");
    return n != nullptr ? std::max(1, std::atoi(n)) : fallback;
}

std::uint32_t Seed() {
    const char* s = std::getenv("ZELVANO_FUZZ_SEED");
    return s != nullptr ? static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10)) : 20261213u;
}

std::string CaseLabel(int index, std::uint32_t seed) {
    return "case " + std::to_string(index) + " (ZELVANO_FUZZ_SEED=" + std::to_string(seed) + ")";
}

class Rng {
public:
    explicit Rng(std::uint32_t seed) : engine_(seed) {}
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(engine_() % n); }
    bool OneIn(std::size_t n) { return Below(n) == 0; }
    char Byte() { return static_cast<char>(engine_() & 0xFF); }

private:
    std::mt19937 engine_;
};

// ---- Text ---------------------------------------------------------------------------------

enum class Encoding { Utf8, Utf8Mark, Utf16Le, Utf16Be, Legacy };

std::string EncodeUtf16(std::u16string_view text, bool bigEndian) {
    return (bigEndian ? "\xFE\xFF" : "\xFF\xFE") + core::Utf16Bytes(text, bigEndian);
}

std::string Encode(std::u16string_view text, Encoding encoding, platform::LegacyCodec& legacy) {
    switch (encoding) {
    case Encoding::Utf8:
        return core::Utf16ToUtf8(text);
    case Encoding::Utf8Mark:
        return "\xEF\xBB\xBF" + core::Utf16ToUtf8(text);
    case Encoding::Utf16Le:
        return EncodeUtf16(text, false);
    case Encoding::Utf16Be:
        return EncodeUtf16(text, true);
    case Encoding::Legacy:
        return legacy.EncodeAll(text);
    }
    return {};
}

std::string SeedText(Rng& rng, platform::LegacyCodec& legacy) {
    static const std::u16string_view kPieces[] = {u"dom", u"tom", u"shash", u"mama", u" ", u"\n", u"\r\n", u"\t",
                                                  u"дом", u"шаш", u"мир", u"ё",    u"Ω", u"😀", u"**",   u"x"};
    std::u16string text;
    const std::size_t pieces = rng.Below(40);
    for (std::size_t i = 0; i < pieces; ++i)
        text += kPieces[rng.Below(std::size(kPieces))];
    auto encoding = static_cast<Encoding>(rng.Below(5));
    if (encoding == Encoding::Legacy) {
        // Only what CP1251 holds.
        std::erase_if(text, [](char16_t c) { return c == u'Ω' || (c >= 0xD800 && c <= 0xDFFF); });
    }
    return Encode(text, encoding, legacy);
}

void MutateText(std::string& bytes, Rng& rng) {
    static const std::string_view kInserts[] = {
        std::string_view("\0", 1), "\xFF", "\xFE", "\xD8", "\xDC", "\x01", "\xE4", "\xD0\xB4", "\x98",
        std::string_view("\0\xD8", 2), std::string_view("\xDC\0", 2), "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF",
    };
    static const std::string_view kSignatures[] = {"\x89PNG\r\n\x1A\n", "ID3\x03", "\xFF\xFB\x90\x64", "%PDF-1.4\n",
                                                   "PK\x03\x04", "OggS", "\x7F" "ELF"};
    const std::size_t mutations = rng.Below(4);
    for (std::size_t i = 0; i < mutations; ++i) {
        switch (rng.Below(6)) {
        case 0:
            if (!bytes.empty())
                bytes[rng.Below(bytes.size())] = rng.Byte();
            break;
        case 1:
        case 2: {
            const auto insert = kInserts[rng.Below(std::size(kInserts))];
            bytes.insert(rng.Below(bytes.size() + 1), insert);
            break;
        }
        case 3:
            if (!bytes.empty())
                bytes.erase(rng.Below(bytes.size()), 1);
            break;
        case 4:
            bytes.resize(rng.Below(bytes.size() + 1));
            break;
        case 5:
            if (rng.OneIn(3))
                bytes.insert(0, kSignatures[rng.Below(std::size(kSignatures))]);
            break;
        }
    }
}

// The text a file's bytes declare, read whole: its mark, and the rest in the encoding the mark
// names; without a mark UTF-8 when all of it is, else the legacy code page.
struct Declared {
    std::string mark;
    Encoding encoding;
    std::string body;
};

Declared Declare(const std::string& bytes) {
    if (bytes.starts_with("\xFF\xFE"))
        return {bytes.substr(0, 2), Encoding::Utf16Le, bytes.substr(2)};
    if (bytes.starts_with("\xFE\xFF"))
        return {bytes.substr(0, 2), Encoding::Utf16Be, bytes.substr(2)};
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return {bytes.substr(0, 3), Encoding::Utf8Mark, bytes.substr(3)};
    return {"", core::FindInvalidUtf8(bytes) ? Encoding::Legacy : Encoding::Utf8, bytes};
}

// The UTF-16 text of `body`, or nothing when it is not whole UTF-16 (an odd byte, a lone
// surrogate).
std::optional<std::u16string> DecodeUtf16(std::string_view body, bool bigEndian) {
    if (body.size() % 2 != 0)
        return std::nullopt;
    std::u16string text;
    for (std::size_t i = 0; i < body.size(); i += 2) {
        const auto a = static_cast<unsigned char>(body[i]);
        const auto b = static_cast<unsigned char>(body[i + 1]);
        text.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
            return std::nullopt;
        }
    }
    return text;
}

TEST(ContentFuzz, EveryFileIsConvertedWholeInOneEncodingOrKeptByteForByte) {
    const std::uint32_t seed = Seed();
    Rng rng(seed);
    auto legacy = platform::LegacyCodec::Open("CP1251");
    ASSERT_TRUE(legacy);
    const core::Profile profile = TestProfile();
    TempTree tree;
    const std::string path = tree.Path("case.txt");
    std::size_t rewritten = 0;
    std::size_t listed = 0;
    const int cases = Cases(2500);
    for (int i = 0; i < cases; ++i) {
        SCOPED_TRACE(CaseLabel(i, seed));
        std::string in = SeedText(rng, *legacy);
        MutateText(in, rng);
        tree.Write("case.txt", in);
        FileTranslationRequest request;
        request.path = path;
        request.entry = true;
        request.direction = rng.OneIn(2) ? core::Direction::TopToBottom : core::Direction::BottomToTop;
        const Outcome outcome = Translate(request);
        const std::string out = tree.Read("case.txt");
        const Declared declared = Declare(in);
        const bool utf16 = declared.encoding == Encoding::Utf16Le || declared.encoding == Encoding::Utf16Be;
        if (!utf16 && in.find('\0') != std::string::npos) {
            EXPECT_EQ(outcome.failures.size(), 1u) << "a file holding a NUL byte is not text and is listed";
        }
        if (outcome.changes.empty() || !outcome.failures.empty()) {
            EXPECT_TRUE(outcome.changes.empty());
            ASSERT_EQ(out, in) << "a file reported unchanged or listed keeps every byte";
            listed += outcome.failures.size();
            continue;
        }
        ++rewritten;
        ASSERT_TRUE(out.starts_with(declared.mark)) << "the mark is kept";
        const std::string body = out.substr(declared.mark.size());
        const core::ConversionSwitches switches{.useIgnore = false};
        std::u16string text;
        std::string expected;
        switch (declared.encoding) {
        case Encoding::Utf16Le:
        case Encoding::Utf16Be: {
            const bool bigEndian = declared.encoding == Encoding::Utf16Be;
            const auto read = DecodeUtf16(declared.body, bigEndian);
            ASSERT_TRUE(read) << "only whole UTF-16 is rewritten";
            ASSERT_TRUE(DecodeUtf16(body, bigEndian)) << "the new content is whole UTF-16";
            expected = EncodeUtf16(core::Convert(*read, request.direction, profile, switches), bigEndian);
            break;
        }
        case Encoding::Utf8:
        case Encoding::Utf8Mark:
            ASSERT_FALSE(core::FindInvalidUtf8(declared.body)) << "only whole UTF-8 is rewritten as UTF-8";
            ASSERT_FALSE(core::FindInvalidUtf8(body)) << "the new content is whole UTF-8";
            expected = declared.mark + core::Utf16ToUtf8(core::Convert(core::Utf8ToUtf16(declared.body),
                                                                       request.direction, profile, switches));
            break;
        case Encoding::Legacy:
            expected = legacy->EncodeAll(core::Convert(legacy->DecodeAll(in), request.direction, profile, switches));
            break;
        }
        ASSERT_EQ(out, expected) << "the whole text converted in the one encoding";
        if (!utf16) {
            ASSERT_EQ(out.find('\0'), std::string::npos);
        }
    }
    // The seeds and mutations reach both outcomes.
    EXPECT_GT(rewritten, static_cast<std::size_t>(cases) / 10);
    EXPECT_GT(listed, static_cast<std::size_t>(cases) / 10);
}

// ---- ID3v2 tags ---------------------------------------------------------------------------

std::string BigEndian(std::size_t value, int bytes) {
    std::string out(static_cast<std::size_t>(bytes), '\0');
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
    return out;
}

std::string SyncSafe(std::size_t value) {
    std::string out(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 7)
        out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0x7F);
    return out;
}

std::string TagFrame(char version, const std::string& name, unsigned flags, const std::string& data) {
    if (version == 2)
        return name.substr(0, 3) + BigEndian(data.size(), 3) + data;
    return name + (version == 3 ? BigEndian(data.size(), 4) : SyncSafe(data.size())) + BigEndian(flags, 2) + data;
}

std::string SilentAudio() {
    std::string frame("\xFF\xFB\x90\x64", 4);
    frame.resize(417, '\0');
    std::string audio;
    for (int i = 0; i < 4; ++i)
        audio += frame;
    return audio;
}

std::string SeedTag(Rng& rng) {
    using namespace std::string_literals;
    const char version = static_cast<char>(2 + rng.Below(3));
    const std::string z(1, '\0');
    const std::string u16dom = "\x01\xFF\xFE" "d\0o\0m\0"s;
    const std::string u16tom = "\x01\xFF\xFE" "t\0\xFF\0m\0"s;
    std::vector<std::string> frames;
    if (version == 2) {
        frames = {TagFrame(2, "TT2", 0, z + "dom"), TagFrame(2, "TP1", 0, z + "\xEC\xE8\xF0"),
                  TagFrame(2, "TXX", 0, z + "data" + z + "mama"), TagFrame(2, "COM", 0, z + "eng" + z + "tom"),
                  TagFrame(2, "PIC", 0, z + "JPG" + z + z + "\xFF\xD8\xFF\xE0"), TagFrame(2, "TAL", 0, u16dom)};
    } else {
        const std::string utf8 = version == 4 ? "\x03" : "\x00"s;
        frames = {TagFrame(version, "TIT2", 0, z + "dom"),
                  TagFrame(version, "TPE1", 0, z + "\xEC\xE8\xF0"),
                  TagFrame(version, "TALB", 0, utf8 + "shash"),
                  TagFrame(version, "TPE2", 0, u16tom),
                  TagFrame(version, "TXXX", 0, z + "data" + z + "mama"),
                  TagFrame(version, "TXXX", 0, z + "MusicBrainz Album Id" + z + "f1e2d3c4-b5a6-4789-9012-3456789abcde"),
                  TagFrame(version, "COMM", 0, z + "eng" + z + "tom"),
                  TagFrame(version, "COMM", 0, z + "eng" + "iTunNORM" + z + " 00000A2B 00000B3C"),
                  TagFrame(version, "USLT", 0, z + "eng" + z + "mama dom\nshash"),
                  TagFrame(version, "TCON", 0, z + "(17)dom"),
                  TagFrame(version, "APIC", 0, z + "image/jpeg" + z + "\x03" + z + "\xFF\xD8\xFF\xE0\xFF\x00\xFF"),
                  TagFrame(version, "TPE3", version == 3 ? 0x0020 : 0x0040, "\x07" + z + "dom"),
                  TagFrame(version, "TIT3", version == 3 ? 0x0080 : 0x0009, "\0\0\0\x04xyz"s),
                  TagFrame(version, "TPE4", version == 3 ? 0x8000 : 0x4000, z + "mod")};
    }
    std::string body;
    for (const auto& frame : frames) {
        if (!rng.OneIn(3))
            body += frame;
    }
    char flags = 0;
    // Extended headers, with a checksum or without.
    if (version == 3 && rng.OneIn(4)) {
        flags |= 0x40;
        body.insert(0, rng.OneIn(2) ? BigEndian(6, 4) + z + z + BigEndian(0, 4)
                                    : BigEndian(10, 4) + "\x80" + z + BigEndian(0, 4) + "\x12\x34\x56\x78");
    }
    if (version == 4 && rng.OneIn(4)) {
        flags |= 0x40;
        body.insert(0, rng.OneIn(2) ? SyncSafe(6) + "\x01" + z : SyncSafe(14) + "\x01\x70" + z + "\x05\x01\x02\x03\x04\x05\x01\x00"s);
    }
    if (rng.OneIn(4))
        flags |= static_cast<char>(0x80); // unsynchronised (2.4: in the header only)
    const bool footer = version == 4 && rng.OneIn(4);
    if (footer) {
        flags |= 0x10;
    } else {
        body += std::string(rng.Below(64), '\0');
    }
    std::string header = "ID3"s + version + z + flags + SyncSafe(body.size());
    std::string tag = header + body;
    if (footer)
        tag += "3DI" + header.substr(3);
    return tag;
}

void MutateTag(std::string& tag, Rng& rng) {
    const std::size_t mutations = rng.Below(4);
    for (std::size_t i = 0; i < mutations && tag.size() > 10; ++i) {
        const std::size_t at = 3 + rng.Below(tag.size() - 3);
        switch (rng.Below(6)) {
        case 0:
            tag[at] = rng.Byte();
            break;
        case 1:
            tag[at] = static_cast<char>(tag[at] ^ (1 << rng.Below(8)));
            break;
        case 2:
            tag.insert(at, 1, rng.Byte());
            break;
        case 3:
            tag.erase(at, 1 + rng.Below(4));
            break;
        case 4:
            tag.insert(at, std::string(1 + rng.Below(6), '\0'));
            break;
        case 5:
            tag.resize(10 + rng.Below(tag.size() - 9));
            break;
        }
    }
    // Half of the tags are made to end where their header says again.
    if (tag.size() > 10 && rng.OneIn(2)) {
        const bool footer = tag[3] == '\x04' && (static_cast<unsigned char>(tag[5]) & 0x10) != 0;
        if (!footer || tag.size() >= 20)
            tag.replace(6, 4, SyncSafe(tag.size() - 10 - (footer ? 10 : 0)));
    }
}

int Shell(const std::string& command) {
    return std::system(("LC_ALL=C.UTF-8 " + command).c_str());
}

TEST(Id3v2Fuzz, AudioFramesAndUntouchedFilesKeepEveryByte) {
    const std::uint32_t seed = Seed();
    Rng rng(seed + 1);
    TempTree tree;
    const std::string path = tree.Path("case.mp3");
    tree.MakeFolder("pairs");
    std::size_t rewritten = 0;
    const int cases = Cases(2500);
    for (int i = 0; i < cases; ++i) {
        SCOPED_TRACE(CaseLabel(i, seed));
        std::string tag = SeedTag(rng);
        MutateTag(tag, rng);
        std::string audio = SilentAudio();
        FileTranslationRequest request;
        request.path = path;
        request.mp3TagV2 = true;
        request.mp3TagV1 = rng.OneIn(4);
        const std::string v1 = std::string("TAG") + "dom" + std::string(27, '\0') + std::string(95, 'x');
        if (request.mp3TagV1)
            audio += v1;
        const std::string in = tag + audio;
        tree.Write("case.mp3", in);
        const Outcome outcome = Translate(request);
        const std::string out = tree.Read("case.mp3");
        if (outcome.changes.empty()) {
            ASSERT_EQ(out, in) << "a file reported unchanged keeps every byte";
            continue;
        }
        const std::size_t oldTag = Id3v2TagSize(in.substr(0, kId3v2HeaderSize));
        const std::size_t newTag = Id3v2TagSize(out.substr(0, kId3v2HeaderSize));
        if (oldTag == 0 || oldTag > in.size()) {
            // No ID3v2 tag to rewrite: only the ID3v1 tag at the end may change.
            ASSERT_TRUE(request.mp3TagV1);
            ASSERT_EQ(out.substr(0, out.size() - 128), in.substr(0, in.size() - 128));
            continue;
        }
        ASSERT_GE(out.size(), newTag);
        std::string oldAudio = in.substr(oldTag);
        std::string newAudio = out.substr(newTag);
        if (request.mp3TagV1) {
            ASSERT_EQ(newAudio.size(), oldAudio.size());
            ASSERT_EQ(newAudio.substr(newAudio.size() - 128, 3), "TAG");
            oldAudio.resize(oldAudio.size() - 128);
            newAudio.resize(newAudio.size() - 128);
        }
        ASSERT_EQ(newAudio, oldAudio) << "the audio keeps every byte";
        if (out.substr(0, newTag) == in.substr(0, oldTag))
            continue; // only the ID3v1 tag changed
        EXPECT_TRUE(outcome.failures.empty());
        ++rewritten;
        tree.Write("pairs/" + std::to_string(i) + ".before.mp3", in);
        tree.Write("pairs/" + std::to_string(i) + ".after.mp3", out);
    }
    EXPECT_GT(rewritten, static_cast<std::size_t>(cases) / 10);

    // Debian's python3-mutagen serves Debian's own interpreter, whatever else is on the path.
    const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    ASSERT_EQ(Shell(python + " -c 'import mutagen' 2>/dev/null"), 0) << "python3-mutagen is needed (scripts/setup.sh)";
    // mutagen reads every rewritten tag, and every frame it read before is there after.
    const std::string script = R"(
import glob, os, sys
import mutagen.id3
bad = []
checked = 0
for after in sorted(glob.glob(os.path.join(sys.argv[1], '*.after.mp3'))):
    before = after.replace('.after.', '.before.')
    try:
        new = mutagen.id3.ID3(after)
    except Exception as e:
        bad.append('%s: mutagen cannot read the rewritten tag: %r' % (after, e))
        continue
    checked += 1
    try:
        old = mutagen.id3.ID3(before)
    except Exception:
        continue
    gone = set(old.keys()) - set(new.keys())
    if gone:
        bad.append('%s: frames gone: %s' % (after, sorted(gone)))
    if len(new.unknown_frames) < len(old.unknown_frames):
        bad.append('%s: unknown frames gone' % after)
print('\n'.join(bad + ['checked %d' % checked]))
sys.exit(1 if bad else 0)
)";
    tree.Write("check.py", script);
    FILE* pipe = ::popen(("LC_ALL=C.UTF-8 " + python + " '" + tree.Path("check.py") + "' '" + tree.Path("pairs") + "' 2>&1")
                             .c_str(),
                         "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        report.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << report;
    EXPECT_NE(report.find("checked " + std::to_string(rewritten) + "\n"), std::string::npos) << report;
}

} // namespace
} // namespace zelvano::files::testing
