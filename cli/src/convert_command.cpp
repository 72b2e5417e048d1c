// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert_command.h"

#include "cli_validators.h"
#include "fd_io.h"
#include "standards_command.h"
#include "text_codec.h"

#include "zelvano/storage/profile_storage.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelvano::cli {
namespace {

// Input is read, converted and written in pieces of this size: small enough to stay in
// the processor's caches, large enough that the system calls cost next to nothing.
constexpr std::size_t kChunk = 64 * 1024;

// Converts one input at a time as a stream: every piece read is decoded, converted and
// written before the next read, so a pipe or a terminal sees each line as soon as it is
// complete, and memory stays the same however long the input is. The buffers live as long
// as the converter and are reused for every piece and every input.
class InputConverter {
public:
    InputConverter(const ConvertOptions& options, const InputEncoding& encoding, const core::Profile& profile,
                   const CliSettings& settings, OutputFile& output)
        : options_(options), encoding_(encoding), profile_(profile), settings_(settings), output_(output),
          bytes_(std::make_unique_for_overwrite<char[]>(kChunk)),
          decoded_(std::make_unique_for_overwrite<char16_t[]>(TextDecoder::Room(kChunk + kUtf16LeMark.size()))) {}

    struct Outcome {
        std::string error; // empty on success
        std::uint64_t replaced = 0;
    };

    Outcome Run(InputFile& input) {
        Outcome outcome;
        std::string head; // the first bytes, until they tell the text form
        std::optional<InputState> state;
        bool ended = false;
        while (!ended && output_.Failed() == false) {
            std::size_t got = 0;
            std::string error;
            if (!input.Read(bytes_.get(), kChunk, got, error)) {
                outcome.error = error + ConvertedBefore(state ? &*state : nullptr);
                if (state)
                    ConvertText(*state, {}, true);
                break;
            }
            ended = got == 0;
            std::string_view piece(bytes_.get(), got);
            if (!state) {
                head.append(piece);
                const auto kind = DecideTextKind(encoding_, head, ended);
                if (!kind)
                    continue;
                state.emplace(*kind, options_.replace, encoding_.legacyName);
                piece = head;
            }
            if (!Convert(*state, piece, ended, outcome.error))
                break;
        }
        if (state)
            outcome.replaced = state->decoder.Replaced();
        return outcome;
    }

private:
    struct InputState {
        InputState(TextKind kind, bool replace, const std::string& legacyName)
            : decoder(kind, replace, legacyName), encoder(kind) {}
        TextDecoder decoder;
        TextEncoder encoder;
        std::optional<core::ConversionStream> stream;
        std::size_t heldMarks = 0;  // byte-order marks read before --auto could choose
        std::size_t sliceUnits = 0; // how much text the engine takes at once
        bool decodedAny = false;
    };

    static std::string ConvertedBefore(const InputState* state) {
        return state != nullptr && state->decodedAny ? "; the text before it was converted and written"
                                                     : "; nothing was written";
    }

    // Decodes, converts and writes one piece; `last` ends the input. False when the input
    // is invalid: the text before the fault is then written and `error` says where.
    bool Convert(InputState& state, std::string_view piece, bool last, std::string& error) {
        char16_t* end = decoded_.get();
        bool valid = state.decoder.Feed(piece, end);
        if (valid && last)
            valid = state.decoder.Finish(end);
        const std::u16string_view text(decoded_.get(), static_cast<std::size_t>(end - decoded_.get()));
        state.decodedAny = state.decodedAny || !text.empty();
        if (!valid)
            error = state.decoder.Error() + ConvertedBefore(&state);
        ConvertText(state, text, last || !valid);
        return valid;
    }

    void ConvertText(InputState& state, std::u16string_view text, bool last) {
        if (!state.stream) {
            std::size_t marks = 0;
            while (marks < text.size() && text[marks] == u'\uFEFF')
                ++marks;
            if (options_.automatic && marks == text.size() && !last) {
                state.heldMarks += marks; // a UTF-8 byte-order mark says nothing of the direction
                return;
            }
            const core::Direction direction =
                options_.automatic ? core::ResolveAutoDirection(text.substr(marks), profile_, settings_.autoDirection)
                                   : (options_.reverse ? core::Direction::BottomToTop : core::Direction::TopToBottom);
            const core::ConversionSwitches switches = Switches();
            state.stream.emplace(profile_, direction, switches);
            // A profile with long replacements or markers writes many characters for one:
            // the text goes to the engine in slices whose conversion stays near the size of
            // a chunk, so memory stays bounded whatever the profile.
            const std::size_t perCharacter = core::OutputCapacity(1, direction, switches.useIgnore, &profile_) - 1;
            state.sliceUnits = std::max<std::size_t>(256, 2 * kChunk / std::max<std::size_t>(perCharacter, 1));
            while (state.heldMarks != 0) {
                const std::size_t n = std::min(state.heldMarks, state.sliceUnits);
                state.stream->Feed(std::u16string(n, u'\uFEFF'), converted_);
                state.heldMarks -= n;
                EncodeAndWrite(state, false);
            }
        }
        do {
            const std::u16string_view slice = text.substr(0, state.sliceUnits);
            text.remove_prefix(slice.size());
            state.stream->Feed(slice, converted_);
            const bool end = last && text.empty();
            if (end)
                state.stream->Finish(converted_);
            EncodeAndWrite(state, end);
        } while (!text.empty());
    }

    void EncodeAndWrite(InputState& state, bool end) {
        const std::size_t room = TextEncoder::Room(converted_.size());
        if (encodedSize_ < room) {
            encodedSize_ = std::max(room, 3 * kChunk);
            encoded_ = std::make_unique_for_overwrite<char[]>(encodedSize_);
        }
        char* out = encoded_.get();
        state.encoder.Feed(converted_, out);
        if (end)
            state.encoder.Finish(out);
        converted_.clear();
        output_.WriteThrough(std::string_view(encoded_.get(), static_cast<std::size_t>(out - encoded_.get())));
    }

    core::ConversionSwitches Switches() const {
        core::ConversionSwitches s = settings_.switches;
        if (options_.noTransliteration)
            s.useTransliteration = false;
        if (options_.noIgnore)
            s.useIgnore = false;
        if (options_.noIgnoreText)
            s.useIgnoreText = false;
        if (options_.copyIgnore)
            s.copyIgnore = true;
        return s;
    }

    const ConvertOptions& options_;
    const InputEncoding& encoding_;
    const core::Profile& profile_;
    const CliSettings& settings_;
    OutputFile& output_;
    std::unique_ptr<char[]> bytes_;
    std::unique_ptr<char16_t[]> decoded_;
    std::u16string converted_;
    std::unique_ptr<char[]> encoded_;
    std::size_t encodedSize_ = 0;
};

} // namespace

void AddConvertOptions(CLI::App& command, ConvertOptions& options) {
    auto* profile =
        command
            .add_option("-p,--profile", options.profile, "Profile by slot name or number 1 to 10 (default: current)")
            ->check(ProfileNameValidator());
    auto* profileFile =
        command
            .add_option("--profile-file", options.profileFile,
                        "Use the profile in this profile file (.ini form); parts it lacks are those of an empty user "
                        "profile")
            ->excludes(profile);
    profileFile->check(NonEmptyValidator("a profile file", "PATH"));
    command
        .add_option("--standard", options.standard,
                    "Use a standard transliteration ('zelvano-cli standards' lists them; Cyrillic is the top side)")
        ->check(NonEmptyValidator("a standard id", "ID"))
        ->excludes(profile)
        ->excludes(profileFile);
    auto* reverse = command.add_flag("-r,--reverse", options.reverse, "Convert bottom language to top");
    command
        .add_flag("-a,--auto", options.automatic, "Choose the direction from the text, as Auto Transliteration does")
        ->excludes(reverse);
    command.add_flag("--no-transliteration", options.noTransliteration, "Switch the translation table off");
    command.add_flag("--no-ignore", options.noIgnore, "Do not treat ignore markers specially");
    command.add_flag("--no-ignore-text", options.noIgnoreText, "Do not keep ignore texts unchanged");
    command.add_flag("--copy-ignore", options.copyIgnore, "Write the markers of ignored passages to the output");
    command.add_flag("--replace", options.replace,
                     "Write U+FFFD for each invalid sequence of the input and go on, instead of stopping there");
    command
        .add_option("-f,--from-code", options.fromCode,
                    "The input's encoding by iconv's name: UTF-8, UTF-16, UTF-16LE, UTF-16BE, CP1251, KOI8-R, "
                    "CP866... (default: UTF-8, or UTF-16 by its byte-order mark)")
        ->check(CLI::Validator(
            [](std::string& value) {
                return InputEncodingNamed(value) ? std::string() : "unknown encoding '" + value + "'";
            },
            "ENCODING"));
    command
        .add_option("-o,--output", options.outputPath,
                    "Write FILE (a new file renamed into place) instead of standard output")
        ->check(NonEmptyValidator("an output file", "FILE"));
    command.add_option("FILE", options.files, "Files to convert in turn (default: standard input)");
}

namespace {

// The slot whose defaults repair what a profile file given with --profile-file lacks: an
// empty user profile (no rows, markers "**", no ignore texts).
constexpr std::size_t kEmptyUserSlot = 8;

} // namespace

int RunConvert(const ConvertOptions& given, const CliSettings& settings, const CliIo& io) {
    ConvertOptions options = given;
    if (!options.standard.empty()) {
        int status = kExitOk;
        const auto file = StandardProfileFile(options.standard, io, status);
        if (!file)
            return status;
        options.profileFile = file->string();
    }
    std::size_t slot = settings.profiles.current;
    core::Profile fromFile;
    if (!options.profileFile.empty()) {
        const storage::ProfileParts unread = storage::ReadProfileFileAt(options.profileFile, fromFile);
        if (unread == storage::ProfilePart::All) {
            Message(io) << options.profileFile << ": no profile could be read\n";
            return kExitFailed;
        }
        storage::RepairProfile(kEmptyUserSlot, unread, fromFile);
    } else if (!options.profile.empty()) {
        const auto found = FindProfileSlot(settings, options.profile);
        if (!found) {
            Message(io) << "unknown profile '" << options.profile << "' (use a slot name or a number 1 to 10)\n";
            return kExitUsage;
        }
        slot = *found;
    }
    const core::Profile& profile = options.profileFile.empty() ? settings.profiles.profiles[slot] : fromFile;
    const InputEncoding encoding =
        options.fromCode.empty() ? InputEncoding{} : InputEncodingNamed(options.fromCode).value_or(InputEncoding{});

    std::string createError;
    std::optional<ReplacementFile> replacement =
        options.outputPath.empty() ? std::nullopt : ReplacementFile::Create(options.outputPath, createError);
    if (!options.outputPath.empty() && !replacement) {
        Message(io) << options.outputPath << ": " << createError << "\n";
        return kExitFailed;
    }
    OutputFile output(replacement ? replacement->Descriptor() : io.out);
    InputConverter converter(options, encoding, profile, settings, output);
    int status = kExitOk;
    const std::vector<std::string> files = options.files.empty() ? std::vector<std::string>{"-"} : options.files;
    for (const auto& path : files) {
        std::string error;
        std::optional<InputFile> input = path == "-"
                                             ? std::optional<InputFile>(InputFile::Borrow(io.in, "standard input"))
                                             : InputFile::Open(path, error);
        const std::string name = path == "-" ? "standard input" : path;
        if (input) {
            const auto outcome = converter.Run(*input);
            error = outcome.error;
            if (outcome.replaced != 0)
                Message(io) << name << ": " << outcome.replaced
                            << (outcome.replaced == 1 ? " invalid sequence" : " invalid sequences")
                            << " replaced with U+FFFD\n";
        }
        if (!error.empty()) {
            Message(io) << name << ": " << error << "\n";
            status = kExitFailed;
        }
        if (!output.Flush()) {
            // A reader that has gone (`| head`) ends a filter quietly, as it ends any other.
            if (output.Closed())
                return kExitOk;
            Message(io) << (replacement ? options.outputPath + ": cannot write" : std::string("cannot write the output"))
                        << "\n";
            return kExitFailed;
        }
    }
    if (replacement) {
        // A failed input leaves the file as it was: half a conversion is not put in its place.
        if (status != kExitOk) {
            Message(io) << options.outputPath << ": left unchanged\n";
            return status;
        }
        std::string error;
        if (!replacement->Commit(error)) {
            Message(io) << options.outputPath << ": " << error << "\n";
            return kExitFailed;
        }
    }
    return status;
}

} // namespace zelvano::cli
