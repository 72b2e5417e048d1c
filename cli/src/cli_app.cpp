// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_app.h"

#include "zelvano/platform/diagnostics.h"

#include <optional>

#include "cli_settings.h"
#include "convert_command.h"
#include "fd_io.h"
#include "profiles_command.h"
#include "profiles_export_command.h"
#include "profiles_import_command.h"
#include "standards_command.h"
#include "translate_files_command.h"

#include "zelvano/resources/product_info.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>

namespace zelvano::cli {
namespace {

// The end of each --help: what the exit statuses mean and which environment variables the
// command reads. The manual page says the same, and a test holds the two together.
constexpr const char* kExitCodes = "\nExit status:\n"
                                   "  0  success\n"
                                   "  1  the work failed\n"
                                   "  2  usage error\n";

constexpr const char* kStoreVariables = "  ZELVANO_REGISTRY  the settings store (default: $XDG_CONFIG_HOME/zelvano/registry.db)\n"
                                        "  XDG_CONFIG_HOME   where the settings store is (default: ~/.config)\n"
                                        "  XDG_DATA_HOME     where profiles kept in files are (default: ~/.local/share)\n";
constexpr const char* kStandardsVariables =
    "  ZELVANO_STANDARDS the folder of the standard transliterations\n"
    "  XDG_DATA_DIRS     where zelvano/standards is looked for after the program's own share folder\n";
constexpr const char* kCodePageVariables =
    "  ZELVANO_CODEPAGE  the legacy code page of 8-bit text (default: from LC_ALL, LC_CTYPE, LANG)\n";

std::string Footer(std::initializer_list<const char*> variables) {
    std::string footer = kExitCodes;
    footer += "\nEnvironment:\n";
    for (const char* text : variables)
        footer += text;
    return footer;
}

// Writes a help or version text; a reader that has gone is no failure.
int WriteText(const CliIo& io, const std::string& text) {
    OutputFile out(io.out);
    out.Write(text);
    return out.Finish() ? kExitOk : kExitFailed;
}

} // namespace

int RunCli(const std::vector<std::string>& args, const CliIo& io) {
    CLI::App app{"Zelvano: converts text between the two sides of a transliteration profile", "zelvano-cli"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "zelvano-cli " + std::string(kProductVersion));
    bool verbose = false;
    app.add_flag("-v,--verbose", verbose, "Say more on standard error (such as that the built-in profiles serve)");
    // -v may follow the command too: zelvano-cli convert -v.
    app.fallthrough();
    app.footer(Footer({kStoreVariables, kStandardsVariables, kCodePageVariables,
                       "  XDG_STATE_HOME    where the undo journal of translate-files is (default: ~/.local/state)\n",
                       "  XDG_RUNTIME_DIR   where the lock of a running Zelvano is\n"}));

    ConvertOptions convertOptions;
    auto* convert = app.add_subcommand("convert", "Convert files or standard input to standard output");
    AddConvertOptions(*convert, convertOptions);
    convert->footer(Footer({kStoreVariables, kStandardsVariables}));

    ProfilesOptions profilesOptions;
    auto* profiles = app.add_subcommand("profiles", "List the ten profile slots");
    profiles->footer(Footer({kStoreVariables}));
    auto* show = profiles->add_subcommand("show", "Show the listing of a profile");
    AddProfilesShowOptions(*show, profilesOptions);
    show->footer(Footer({kStoreVariables}));
    ProfilesExportOptions exportOptions;
    auto* exportCommand = profiles->add_subcommand("export", "Write a profile to a profile file");
    AddProfilesExportOptions(*exportCommand, exportOptions);
    exportCommand->footer(Footer({kStoreVariables, kCodePageVariables}));
    ProfilesImportOptions importOptions;
    auto* importCommand = profiles->add_subcommand("import", "Read a profile file into a slot of the settings store");
    AddProfilesImportOptions(*importCommand, importOptions);
    importCommand->footer(Footer({kStoreVariables, kStandardsVariables, kCodePageVariables,
                                  "  XDG_RUNTIME_DIR   where the lock of a running Zelvano is\n"}));

    auto* standards = app.add_subcommand("standards", "List the standard transliterations installed with Zelvano");
    standards->footer(Footer({kStandardsVariables}));

    TranslateFilesOptions translateFilesOptions;
    auto* translateFiles = app.add_subcommand("translate-files", "Translate file names, contents and MP3 tags");
    AddTranslateFilesOptions(*translateFiles, translateFilesOptions);
    translateFiles->footer(Footer({kStoreVariables, kCodePageVariables,
                                   "  XDG_STATE_HOME    where the undo journal is (default: ~/.local/state)\n"}));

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
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
    } catch (const CLI::ParseError& e) {
        // A subcommand's own --help is raised as the subcommand's help request.
        Message(io) << e.what() << "\n";
        io.err << "Run 'zelvano-cli --help' for usage.\n";
        return kExitUsage;
    }
    if (!out.str().empty())
        return WriteText(io, out.str());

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
    translateFilesOptions.verbose = verbose;
    const CliSettings settings = LoadCliSettings(io.err, verbose);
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
