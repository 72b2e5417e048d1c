// SPDX-License-Identifier: GPL-3.0-or-later
// Times the profile editor's Translation tab on Qt's offscreen platform: filling the page
// from a working copy whose edited slot holds 10,000 pairs, until the list is laid out and
// painted (median of several runs). The same rows put into a QTreeWidget item by item, the
// way a list that copies its rows is filled, are timed in the same run as the baseline.
// Usage: profile_editor_bench [RUNS] [PAIRS]

#include "zelvano/core/builtin_profiles.h"
#include "zelvano/ui/profile_editor_page.h"

#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Pairs like those of a large user table: short distinct keys, every directions value.
std::vector<zelvano::core::TranslationPair> ManyPairs(std::size_t count) {
    std::vector<zelvano::core::TranslationPair> pairs;
    pairs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::u16string top = u"k";
        std::u16string bottom = u"к";
        for (std::size_t n = i; n != 0; n /= 26) {
            top.push_back(static_cast<char16_t>(u'a' + n % 26));
            bottom.push_back(static_cast<char16_t>(u'а' + n % 32));
        }
        pairs.push_back({top, bottom, static_cast<std::uint32_t>(1 + i % 3)});
    }
    return pairs;
}

void Settle(QWidget& widget) {
    widget.repaint();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::size_t pairs = argc > 2 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[2]))) : 10000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    zelvano::ui::OptionsWorkingCopy working;
    working.profiles = zelvano::core::BuiltinProfileSet();
    working.profiles.profiles[0].translation = ManyPairs(pairs);
    zelvano::ui::OptionsWorkingCopy small = working;
    small.profiles.profiles[0].translation.resize(1);

    zelvano::ui::ProfileEditorPage page(zelvano::storage::kLanguageEnglish);
    page.resize(640, 480);
    page.show();
    Settle(page);

    std::vector<double> pageTimes;
    for (int run = 0; run < runs; ++run) {
        page.Fill(small); // start each run from a short list
        Settle(page);
        const Clock::time_point t0 = Clock::now();
        page.Fill(working);
        Settle(page);
        pageTimes.push_back(Milliseconds(Clock::now() - t0));
    }

    QTreeWidget tree;
    tree.setColumnCount(4);
    tree.setRootIsDecorated(false);
    tree.setUniformRowHeights(true);
    tree.resize(640, 480);
    tree.show();
    Settle(tree);
    std::vector<double> treeTimes;
    for (int run = 0; run < runs; ++run) {
        tree.clear();
        Settle(tree);
        const Clock::time_point t0 = Clock::now();
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(pairs));
        for (const auto& pair : working.profiles.profiles[0].translation) {
            items.append(new QTreeWidgetItem({QString::fromStdU16String(pair.top),
                                              (pair.directions & 1) != 0 ? QStringLiteral(" -> ") : QString(),
                                              (pair.directions & 2) != 0 ? QStringLiteral(" <- ") : QString(),
                                              QString::fromStdU16String(pair.bottom)}));
        }
        tree.addTopLevelItems(items);
        Settle(tree);
        treeTimes.push_back(Milliseconds(Clock::now() - t0));
    }

    const double pageMedian = Median(pageTimes);
    const double treeMedian = Median(treeTimes);
    std::printf("fill the Profile page with %zu pairs until painted, median of %d: %.2f ms (max %.2f ms)\n", pairs,
                runs, pageMedian, *std::max_element(pageTimes.begin(), pageTimes.end()));
    std::printf("baseline, a QTreeWidget filled with the same rows as items: %.2f ms (ratio %.1fx)\n", treeMedian,
                treeMedian / pageMedian);
    std::printf("target: fill under 50 ms: %s\n", pageMedian < 50.0 ? "met" : "MISSED");
    return 0;
}
