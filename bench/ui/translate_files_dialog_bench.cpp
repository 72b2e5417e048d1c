// SPDX-License-Identifier: GPL-3.0-or-later
// The Translate Files dialog's run against `zelvano-cli translate-files` on the same tree,
// and the cost of the undo journal.
//
//   translate_files_dialog_bench CLI COUNT ROUNDS
//
// Builds a tree of COUNT small files (100 to a folder) once, and for each round restores a
// fresh copy of it before each of four runs, in turn:
//   cli         zelvano-cli translate-files DIR ... --no-undo (a child process, as users run it)
//   cli+undo    the same, keeping the undo journal
//   dialog      the dialog on Qt's offscreen platform: Translate pressed, until "Done", no journal
//   dialog+undo the same with the undo journal
// Every run converts names and contents of every file and renames every folder. Prints the
// median wall time and processor time (user + system) of each, and the ratios dialog/cli and
// undo/no-undo of each round (median, lowest and highest), with the load average before and
// after. On a machine whose disk is shared with other work the wall time mostly measures
// waiting for the disk; the processor time is the figure other programs move less.
// ZELVANO_BENCH_RUNS=dialog,dialog+undo (any of the four names) runs only those, for a
// profiler; the ratios then need both of their runs.
#include "zelvano/files/undo_journal.h"
#include "zelvano/storage/settings_store.h"
#include "zelvano/ui/localizer.h"
#include "zelvano/ui/translate_files_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zelvano::ui::TranslateFilesDialog;

std::string SampleLine(std::size_t n) {
    return "Privet, mir! Eto tekst nomer " + std::to_string(n) + ", shchuka i yozh.\n";
}

void MakeTree(std::size_t count, const fs::path& dir) {
    for (std::size_t i = 0; i < count; ++i) {
        const fs::path folder = dir / ("papka_" + std::to_string(i / 100));
        if (i % 100 == 0)
            fs::create_directories(folder);
        std::ofstream(folder / ("dom_mama_" + std::to_string(i) + ".txt"), std::ios::binary)
            << SampleLine(i) << SampleLine(i + 1) << SampleLine(i + 2);
    }
}

void Restore(const fs::path& pristine, const fs::path& tree) {
    fs::remove_all(tree);
    fs::copy(pristine, tree, fs::copy_options::recursive);
    std::system("sync");
}

template <typename T> T* Control(const QWidget& dialog, int id) {
    for (T* widget : dialog.findChildren<T*>()) {
        if (zelvano::ui::ControlId(widget) == id)
            return widget;
    }
    return nullptr;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Processor time used so far by this process (`who` RUSAGE_SELF) or its ended children.
double CpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing CliRun(const std::string& cli, const fs::path& tree, bool undo) {
    const std::string command = "'" + cli + "' translate-files '" + tree.string() +
                                "' --all-files --all-folders --all-subfolders --name --entry" +
                                (undo ? "" : " --no-undo") + " >/dev/null 2>&1";
    const double cpuStart = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    Timing timing;
    timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing.cpu = CpuSeconds(RUSAGE_CHILDREN) - cpuStart;
    if (status != 0) {
        std::fprintf(stderr, "zelvano-cli failed\n");
        std::exit(1);
    }
    return timing;
}

Timing DialogRun(const zelvano::storage::PersistentState& state, const fs::path& tree,
                 zelvano::files::UndoJournal* journal) {
    TranslateFilesDialog dialog(state, nullptr, journal);
    dialog.show();
    Control<QComboBox>(dialog, TranslateFilesDialog::kPathBox)->setEditText(QString::fromStdString(tree.string()));
    for (int id : {TranslateFilesDialog::kAllFiles, TranslateFilesDialog::kAllFolders,
                   TranslateFilesDialog::kAllSubFolders, TranslateFilesDialog::kName, TranslateFilesDialog::kEntry})
        Control<QCheckBox>(dialog, id)->setChecked(true);
    QApplication::processEvents();
    const double cpuStart = CpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    const bool phases = std::getenv("ZELVANO_BENCH_PHASES") != nullptr;
    const double windowStart = ThreadCpuSeconds();
    if (phases) {
        QObject::connect(&dialog.Job(), &zelvano::ui::FileTranslationJob::Finished, [start] {
            std::fprintf(stderr, "run ended after %.3f s\n",
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        });
    }
    // The program's own kind of event loop, asleep until something happens (a loop that looks
    // every few milliseconds would add its own cost to the dialog's). It ends once the run's
    // end was shown: the dialog handles the end first, as it connected to it first.
    QEventLoop loop;
    QObject::connect(&dialog.Job(), &zelvano::ui::FileTranslationJob::Finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QTimer::singleShot(std::chrono::hours(1), &loop, &QEventLoop::quit);
    QTest::mouseClick(Control<QPushButton>(dialog, TranslateFilesDialog::kTranslate), Qt::LeftButton);
    loop.exec();
    if (dialog.Message() == nullptr) {
        std::fprintf(stderr, "the run did not end\n");
        std::exit(1);
    }
    Timing timing;
    timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing.cpu = CpuSeconds(RUSAGE_SELF) - cpuStart;
    if (phases) {
        // What the window itself cost: its thread's time (progress, result list, message).
        std::fprintf(stderr, "window thread %.3f s of %.3f s processor time\n", ThreadCpuSeconds() - windowStart,
                     timing.cpu);
    }
    if (!dialog.Message()->text().startsWith(QStringLiteral("Done")) ||
        dialog.Message()->text().contains(QStringLiteral(" 0 items changed"))) {
        std::fprintf(stderr, "unexpected outcome: %s\n", dialog.Message()->text().toUtf8().constData());
        std::exit(1);
    }
    return timing;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string LoadAverage() {
    double load[3] = {};
    if (::getloadavg(load, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

bool Selected(const char* name) {
    const char* runs = std::getenv("ZELVANO_BENCH_RUNS");
    if (runs == nullptr)
        return true;
    const std::string list = std::string(",") + runs + ",";
    return list.find(std::string(",") + name + ",") != std::string::npos;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: translate_files_dialog_bench ZELVANO_CLI COUNT ROUNDS\n");
        return 2;
    }
    QApplication application(argc, argv);
    const std::string cli = fs::absolute(argv[1]).string();
    const std::size_t count = std::strtoul(argv[2], nullptr, 10);
    const int rounds = std::atoi(argv[3]);

    char pattern[] = "/tmp/zelvano-dialog-bench-XXXXXX";
    const fs::path work = ::mkdtemp(pattern);
    // Both sides start from the same settings: none, so the built-in profiles serve.
    ::setenv("ZELVANO_REGISTRY", (work / "no-registry.db").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (work / "state").c_str(), 1);
    const fs::path pristine = work / "pristine";
    const fs::path tree = work / "tree";
    MakeTree(count, pristine);

    const zelvano::storage::PersistentState state = zelvano::storage::DefaultState();
    zelvano::files::UndoJournal journal(zelvano::files::UndoJournal::DefaultFolder());
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::vector<double>> cpu;
    const auto note = [&](const char* name, Timing timing) {
        times[name].push_back(timing.wall);
        cpu[name].push_back(timing.cpu);
    };
    const std::string loadBefore = LoadAverage();
    for (int round = 0; round < rounds; ++round) {
        if (Selected("cli")) {
            Restore(pristine, tree);
            note("cli", CliRun(cli, tree, false));
        }
        if (Selected("dialog")) {
            Restore(pristine, tree);
            note("dialog", DialogRun(state, tree, nullptr));
        }
        if (Selected("cli+undo")) {
            Restore(pristine, tree);
            note("cli+undo", CliRun(cli, tree, true));
        }
        if (Selected("dialog+undo")) {
            Restore(pristine, tree);
            note("dialog+undo", DialogRun(state, tree, &journal));
        }
    }
    const auto undo = journal.Describe();
    fs::remove_all(work);

    std::printf("%zu files in %zu folders, %d rounds, load average %s before and %s after; medians:\n", count,
                (count + 99) / 100, rounds, loadBefore.c_str(), LoadAverage().c_str());
    std::printf("  %-12s %9s %9s\n", "", "wall", "processor");
    for (const char* name : {"cli", "dialog", "cli+undo", "dialog+undo"}) {
        if (!times[name].empty())
            std::printf("  %-12s %7.3f s %7.3f s\n", name, Median(times[name]), Median(cpu[name]));
    }
    // Each round's two runs were made close together, so their ratio moves less with the
    // machine's load than the ratio of the medians.
    const auto ratio = [&](const char* label, const char* a, const char* b) {
        if (times[a].empty() || times[b].empty())
            return;
        const auto perRound = [&](std::map<std::string, std::vector<double>>& values) {
            std::vector<double> ratios;
            for (std::size_t i = 0; i < values[a].size() && i < values[b].size(); ++i)
                ratios.push_back(values[a][i] / values[b][i]);
            std::sort(ratios.begin(), ratios.end());
            char text[80];
            std::snprintf(text, sizeof text, "%.3f (%.3f to %.3f)", Median(ratios), ratios.front(), ratios.back());
            return std::string(text);
        };
        std::printf("%-22s wall %s, processor %s\n", label, perRound(times).c_str(), perRound(cpu).c_str());
    };
    ratio("dialog / cli:", "dialog", "cli");
    ratio("dialog+undo / dialog:", "dialog+undo", "dialog");
    ratio("cli+undo / cli:", "cli+undo", "cli");
    std::printf("undo journal of the last run: %zu changes, %ju KiB\n", undo.changes, undo.bytes / 1024);
    return 0;
}
