// SPDX-License-Identifier: GPL-3.0-or-later
// Times the desktop program's window on Qt's offscreen platform:
//  - start-up: from the start of the process's Qt set-up to the first paint of the main
//    window, and the resident memory right after;
//  - a keystroke in the top pane while it holds 100 KB of Latin text: from the key event
//    to the bottom pane holding the new conversion (the update is synchronous), median
//    over 100 keystrokes.
// Usage: pane_keystroke_bench [KEYSTROKES] [KILOBYTES]

#include "bench_text.h"
#include "main_window.h"
#include "pane_edit.h"
#include "zelvano/core/builtin_profiles.h"
#include "zelvano/core/engine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            at = Clock::now();
        }
        return QObject::eventFilter(watched, event);
    }
    bool painted = false;
    Clock::time_point at;
};

} // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    const int keystrokes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const std::size_t kilobytes = argc > 2 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[2]))) : 100;
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    zelvano::storage::PersistentState state;
    state.profiles = zelvano::core::BuiltinProfileSet();
    state.changes = zelvano::storage::SettingsChanges::AtLoad();
    zelvano::app::MainWindow window(state);
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.ShowAtStartUp(1);
    while (!firstPaint.painted && Milliseconds(Clock::now() - start) < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const double startUp = Milliseconds(firstPaint.at - start);
    const long rss = ResidentKilobytes();

    // 100 KB of Latin text (ASCII, so characters and bytes agree).
    const std::u16string cyrillic = zelvano::bench::RussianProse(kilobytes * 1024);
    std::u16string latin = zelvano::core::Convert(cyrillic, zelvano::core::Direction::BottomToTop,
                                                  state.profiles.Current(), state.settings.Switches());
    latin.resize(std::min(latin.size(), kilobytes * 1024));
    auto& top = window.Pane(zelvano::core::PaneSide::Top);
    auto& bottom = window.Pane(zelvano::core::PaneSide::Bottom);
    top.setFocus();
    top.SetText(latin);
    top.SetSelection(latin.size() / 2, latin.size() / 2); // typing in the middle of the text

    std::vector<double> times;
    std::vector<double> withPaint;
    times.reserve(static_cast<std::size_t>(keystrokes));
    int unchanged = 0;
    for (int i = 0; i < keystrokes; ++i) {
        const int before = bottom.document()->characterCount();
        const QString letter(QChar(u'a' + i % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, letter);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, letter);
        const Clock::time_point t0 = Clock::now();
        QApplication::sendEvent(&top, &press);
        const Clock::time_point t1 = Clock::now();
        QApplication::sendEvent(&top, &release);
        if (bottom.document()->characterCount() == before)
            ++unchanged;
        times.push_back(Milliseconds(t1 - t0));
        // Layout and painting of both panes run from the event loop afterwards.
        top.viewport()->repaint();
        bottom.viewport()->repaint();
        QApplication::processEvents();
        withPaint.push_back(Milliseconds(Clock::now() - t0));
    }
    std::sort(withPaint.begin(), withPaint.end());
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p90 = times[times.size() * 9 / 10];

    std::printf("start-up to first paint (offscreen, in process): %.1f ms\n", startUp);
    std::printf("resident memory after start-up: %.1f MB\n", static_cast<double>(rss) / 1024.0);
    std::printf("keystroke in a pane of %zu KB, %d keystrokes: median %.2f ms, p90 %.2f ms, max %.2f ms%s\n", kilobytes,
                keystrokes, median, p90, times.back(),
                unchanged != 0 ? " (WARNING: some keystrokes did not change the other pane)" : "");
    std::printf("the same keystroke including the repaint of both panes: median %.2f ms\n",
                withPaint[withPaint.size() / 2]);
    std::printf("targets: keystroke median < 16 ms: %s; start-up < 500 ms: %s; memory < 80 MB: %s\n",
                median < 16.0 ? "met" : "MISSED", startUp < 500.0 ? "met" : "MISSED",
                rss >= 0 && rss < 80 * 1024 ? "met" : "MISSED");
    return 0;
}
