#include "cli_app.h"

#include "zelvano/platform/diagnostics.h"

#include <optional>

#include "cli_settings.h"
#include "convert_command.h"
#include "profiles_command.h"
#include "profiles_export_command.h"
#include "profiles_import_command.h"
#include "standards_command.h"
#include "translate_files_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>
#include <unistd.h>

namespace zelvano::cli {

int RunCli(const std::vector<std::string>& args, const CliIo& io) {
    CLI::App app{"Zelvano: converts text between the two sides of a transliteration profile", "zelvano-cli"};
    app.require_subcommand(1);
    bool verbose = false;
    app.add_flag("-v,--verbose", verbose, "Say on standard error why each step was taken (zelvano.* lines)");
    app.fallthrough(); // -v after the command's name too

    ConvertOptions convertOptions;
    auto* convert = app.add_subcommand("convert", "Convert files or standard input to standard output");
    AddConvertOptions(*convert, convertOptions);

    ProfilesOptions profilesOptions;
    auto* profiles = app.add_subcommand("profiles", "List the ten profile slots");
    auto* show = profiles->add_subcommand("show", "Show the listing of a profile");
    AddProfilesShowOptions(*show, profilesOptions);
    ProfilesExportOptions exportOptions;
    auto* exportCommand = profiles->add_subcommand("export", "Write a profile to a profile file");
    AddProfilesExportOptions(*exportCommand, exportOptions);
    ProfilesImportOptions importOptions;
    auto* importCommand = profiles->add_subcommand("import", "Read a profile file into a slot of the settings store");
    AddProfilesImportOptions(*importCommand, importOptions);

    auto* standards = app.add_subcommand("standards", "List the standard transliterations installed with Zelvano");

    TranslateFilesOptions translateFilesOptions;
    auto* translateFiles = app.add_subcommand("translate-files", "Translate file names, contents and MP3 tags");
    AddTranslateFilesOptions(*translateFiles, translateFilesOptions);

    // A word where a command belongs that names none: said as such, not as a missing command.
    if (!args.empty() && !args[0].starts_with('-') &&
        app.get_subcommands([&args](CLI::App* command) { return command->check_name(args[0]); }).empty()) {
        Message(io) << "unknown command '" << args[0] << "'\n";
        io.err << "Run 'zelvano-cli --help' for usage.\n";
        return kExitUsage;
    }

    // CLI11 parses the arguments in reverse order of a vector.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    std::ostringstream out;
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
        out << app.help();
    } catch (const CLI::CallForAllHelp& e) {
        out << app.help("", CLI::AppFormatMode::All);
    } catch (const CLI::ParseError& e) {
        // A subcommand's own --help is raised as the subcommand's help request.
        Message(io) << e.what() << "\n";
        io.err << "Run 'zelvano-cli --help' for usage.\n";
        return kExitUsage;
    }
    if (!out.str().empty()) {
        const std::string help = out.str();
        std::size_t written = 0;
        while (written < help.size()) {
            const ssize_t n = ::write(io.out, help.data() + written, help.size() - written);
            if (n <= 0)
                return kExitFailed;
            written += static_cast<std::size_t>(n);
        }
        return kExitOk;
    }

    // The same lines the desktop program gives Qt's logging categories, here on standard
    // error; off again when the command ends (the tool also runs inside the tests' process).
    struct Verbosity {
        explicit Verbosity(const CliIo& io) {
            diag::SetSink([&io](diag::Category category, std::string_view message) {
                io.err << diag::CategoryName(category) << ": " << message << "\n";
            });
            for (const diag::Category category : diag::kCategories)
                diag::SetEnabled(category, true);
        }
        ~Verbosity() {
            for (const diag::Category category : diag::kCategories)
                diag::SetEnabled(category, false);
            diag::SetSink({});
        }
    };
    std::optional<Verbosity> verbosity;
    if (verbose)
        verbosity.emplace(io);

    if (standards->parsed())
        return RunStandardsList(io);
    const CliSettings settings = LoadCliSettings(io.err);
    if (convert->parsed())
        return RunConvert(convertOptions, settings, io);
    if (show->parsed())
        return RunProfilesShow(profilesOptions, settings, io);
    if (exportCommand->parsed())
        return RunProfilesExport(exportOptions, settings, io);
    if (importCommand->parsed())
        return RunProfilesImport(importOptions, settings, io);
    if (profiles->parsed())
        return RunProfilesList(settings, io);
    if (translateFiles->parsed())
        return RunTranslateFiles(translateFilesOptions, settings, io);
    return kExitUsage;
}

} // namespace zelvano::cli
