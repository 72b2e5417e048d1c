#include "convert_command.h"

#include "fd_io.h"
#include "standards_command.h"
#include "text_codec.h"

#include "zelvano/storage/profile_storage.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace zelvano::cli {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// Reads the first bytes that decide the text form; short reads from pipes are joined.
bool ReadFormProbe(InputFile& input, std::string& probe, std::string& error) {
    char buffer[2];
    while (probe.size() < 2) {
        std::size_t got = 0;
        if (!input.Read(buffer, 2 - probe.size(), got, error))
            return false;
        if (got == 0)
            break;
        probe.append(buffer, got);
    }
    return true;
}

class InputConverter {
public:
    InputConverter(const ConvertOptions& options, const Profile& profile, const CliSettings& settings,
                   OutputFile& output)
        : options_(options), profile_(profile), settings_(settings), output_(output), buffer_(kChunk) {}

    // Converts one input, or writes nothing and returns the reason it cannot.
    std::optional<std::string> Run(InputFile& input) {
        std::string error;
        if (!input.EnsureRereadable(error))
            return error;
        std::string probe;
        if (!ReadFormProbe(input, probe, error))
            return error;
        const TextForm form = DetectTextForm(probe);
        // First pass: nothing reaches the output unless the whole input decodes.
        if (!Decode(input, probe, form, nullptr, error))
            return error;
        if (!input.Rewind(error))
            return error;
        probe.clear();
        if (!Decode(input, probe, form, &output_, error))
            return error;
        return std::nullopt;
    }

private:
    // Decodes the input after `probe`; with an output, converts it there as well.
    bool Decode(InputFile& input, const std::string& probe, TextForm form, OutputFile* output, std::string& error) {
        TextDecoder decoder(form);
        TextEncoder encoder(form);
        std::optional<ConversionStream> stream;
        std::u16string pending; // decoded text waiting for the direction to be known
        std::u16string converted;
        std::string encoded;

        const auto convert = [&](bool last) {
            if (!stream) {
                if (!last && !DecidesDirection(pending))
                    return;
                stream.emplace(profile_, ChooseDirection(pending), Switches());
            }
            stream->Feed(pending, converted);
            pending.clear();
            if (last)
                stream->Finish(converted);
            encoder.Feed(converted, encoded);
            if (last)
                encoder.Finish(encoded);
            converted.clear();
            output->Write(encoded);
            encoded.clear();
        };

        if (!decoder.Feed(probe, pending)) {
            error = decoder.Error();
            return false;
        }
        for (;;) {
            std::size_t got = 0;
            if (!input.Read(buffer_.data(), buffer_.size(), got, error))
                return false;
            if (got == 0)
                break;
            if (!decoder.Feed(std::string_view(buffer_.data(), got), pending)) {
                error = decoder.Error();
                return false;
            }
            if (output != nullptr) {
                convert(false);
            } else {
                pending.clear();
            }
        }
        if (!decoder.Finish()) {
            error = decoder.Error();
            return false;
        }
        if (output != nullptr)
            convert(true);
        return true;
    }

    ConversionSwitches Switches() const {
        ConversionSwitches s = settings_.switches;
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

    static std::u16string_view TextStart(std::u16string_view text) {
        while (!text.empty() && text.front() == u'\uFEFF')
            text.remove_prefix(1); // a UTF-8 byte-order mark
        return text;
    }

    bool DecidesDirection(const std::u16string& decoded) const {
        return !options_.automatic || !TextStart(decoded).empty();
    }

    Direction ChooseDirection(const std::u16string& decoded) const {
        if (options_.automatic)
            return ResolveAutoDirection(TextStart(decoded), profile_, settings_.autoDirection);
        return options_.reverse ? Direction::BottomToTop : Direction::TopToBottom;
    }

    const ConvertOptions& options_;
    const Profile& profile_;
    const CliSettings& settings_;
    OutputFile& output_;
    std::vector<char> buffer_;
};

} // namespace

void AddConvertOptions(CLI::App& command, ConvertOptions& options) {
    auto* profile = command.add_option("-p,--profile", options.profile,
                                       "Profile by slot name or number 1 to 10 (default: current)");
    auto* profileFile =
        command
            .add_option("--profile-file", options.profileFile,
                        "Use the profile in this profile file (.ini form); parts it lacks are those of an empty user "
                        "profile")
            ->excludes(profile);
    command
        .add_option("--standard", options.standard,
                    "Use a standard transliteration ('zelvano-cli standards' lists them; Cyrillic is the top side)")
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
    Profile fromFile;
    if (!options.profileFile.empty()) {
        const storage::ProfileParts unread = storage::readProfileFileAt(options.profileFile, fromFile);
        if (unread == storage::ProfilePart::All) {
            Message(io) << options.profileFile << ": no profile could be read\n";
            return kExitFailed;
        }
        storage::repairProfile(kEmptyUserSlot, unread, fromFile);
    } else if (!options.profile.empty()) {
        const auto found = FindProfileSlot(settings, options.profile);
        if (!found) {
            Message(io) << "unknown profile '" << options.profile << "' (use a slot name or a number 1 to 10)\n";
            return kExitUsage;
        }
        slot = *found;
    }
    const Profile& profile = options.profileFile.empty() ? settings.profiles.profiles[slot] : fromFile;

    OutputFile output(io.out);
    InputConverter converter(options, profile, settings, output);
    int status = kExitOk;
    const std::vector<std::string> files = options.files.empty() ? std::vector<std::string>{"-"} : options.files;
    for (const auto& path : files) {
        std::string error;
        std::optional<InputFile> input = path == "-"
                                             ? std::optional<InputFile>(InputFile::Borrow(io.in, "standard input"))
                                             : InputFile::Open(path, error);
        const std::string name = path == "-" ? "standard input" : path;
        if (input) {
            if (auto failure = converter.Run(*input))
                error = std::move(*failure);
        }
        if (!error.empty()) {
            Message(io) << name << ": " << error << "\n";
            status = kExitFailed;
        }
        if (!output.Flush()) {
            Message(io) << "cannot write the output\n";
            return kExitFailed;
        }
    }
    return status;
}

} // namespace zelvano::cli
