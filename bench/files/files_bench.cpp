// SPDX-License-Identifier: GPL-3.0-or-later
// File translation figures: a tree of small files converted in one run (names and
// contents), and the generator of the large text file that run.sh converts with zelvano-cli.
//
//   zelvano_files_bench tree COUNT DIR   builds COUNT small files under DIR, translates them
//                                        in one run and prints files per second and peak memory
//   zelvano_files_bench text MB FILE     writes MB mebibytes of Latin text to FILE
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/files/file_translation.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using zelvano::files::FileTranslationRequest;

constexpr std::size_t kFilesPerFolder = 100;

// User and system time this process has used, in seconds.
double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PeakRssKib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string SampleLine(std::size_t n) {
    return "Privet, mir! Eto tekst nomer " + std::to_string(n) + ", shchuka i yozh.\n";
}

int Tree(std::size_t count, const fs::path& dir) {
    for (std::size_t i = 0; i < count; ++i) {
        const fs::path folder = dir / ("papka_" + std::to_string(i / kFilesPerFolder));
        if (i % kFilesPerFolder == 0)
            fs::create_directories(folder);
        std::ofstream(folder / ("dom_mama_" + std::to_string(i) + ".txt"), std::ios::binary)
            << SampleLine(i) << SampleLine(i + 1) << SampleLine(i + 2);
    }
    ::sync(); // the run starts on a settled file system, not behind the writeback of the new tree
    const zelvano::core::ProfileSet profiles = zelvano::core::BuiltinProfileSet();
    zelvano::files::FileTranslationSettings settings;
    settings.profiles = &profiles;
    settings.legacyCodePage = "CP1251";
    FileTranslationRequest request;
    request.path = dir.string();
    request.allFiles = request.allFolders = request.allSubFolders = true;
    request.name = request.entry = true;
    std::size_t changes = 0;
    std::size_t failures = 0;
    zelvano::files::FileTranslationRun run;
    run.onChange = [&](const zelvano::files::FileChange&) { ++changes; };
    run.onFailure = [&](const zelvano::files::FileFailure&) { ++failures; };

    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool done = zelvano::files::TranslatePath(request, settings, run);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuStart;

    const std::size_t folders = (count + kFilesPerFolder - 1) / kFilesPerFolder;
    if (!done || failures != 0 || changes != 2 * count + folders) {
        std::fprintf(stderr, "unexpected run: done %d, %zu changes, %zu failures\n", done, changes, failures);
        return 1;
    }
    // On a busy machine the wall-clock figure mostly measures the wait for a processor; the
    // processor time the run used is the figure that other programs do not move.
    std::printf("tree: %zu files in %zu folders, names and contents: %.3f s, %.0f files/s; processor time %.3f s, "
                "%.0f files per processor-second; peak RSS %ld KiB\n",
                count, folders, seconds, static_cast<double>(count) / seconds, cpu, static_cast<double>(count) / cpu,
                PeakRssKib());
    return 0;
}

int Text(std::size_t mebibytes, const fs::path& file) {
    std::string block;
    for (std::size_t i = 0; block.size() < (std::size_t{1} << 20); ++i)
        block += SampleLine(i);
    block.resize(std::size_t{1} << 20);
    block.back() = '\n';
    std::ofstream out(file, std::ios::binary);
    for (std::size_t i = 0; i < mebibytes; ++i)
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "tree")
        return Tree(std::strtoul(argv[2], nullptr, 10), argv[3]);
    if (argc == 4 && std::string(argv[1]) == "text")
        return Text(std::strtoul(argv[2], nullptr, 10), argv[3]);
    std::fprintf(stderr, "usage: zelvano_files_bench tree COUNT DIR | text MB FILE\n");
    return 2;
}
