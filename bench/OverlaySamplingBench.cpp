// One advancing sampling step of the overlay, as its 0.3-second timer runs it: read the window
// list, find the item, feed the stabiliser, measure whether the pill is shown, judge. On the
// simulated Mac, and on the real X server of $DISPLAY with the real window list.
#include "bench/BenchMain.h"
#include "platform/native/Desktop.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/SimDesktop.h"
#include "support/TestConfig.h"
#include "tallomar/menubar/OverlayBarController.h"
#include "tallomar/menubar/placement/PillPlacementLogic.h"
#include "tallomar/menubar/placement/PillPlacementState.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

using platform::Rect;
namespace logic = tallomar::PillPlacementLogic;

constexpr int windowCount = 60;

// The controller on either desktop, started and settled.
struct Sampling {
    testing_support::TestConfig settings;
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    platform::sim::ManualScheduler scheduler{clock};
    tallomar::PillPlacementState placement;
    tallomar::OverlayBarController controller;

    explicit Sampling(platform::DesktopServices desktop)
        : controller({desktop, clock, scheduler, settings.config, placement})
    {
        controller.matchItem = [](const std::vector<Rect>& frames, const Rect& screen) {
            return logic::matchItem(frames, 220, {screen});
        };
        controller.start();
        for (int i = 0; i < 3; ++i)
            controller.evaluate(true);
    }
};

void simulatedMac(benchmark::State& state)
{
    platform::sim::SimDesktop desktop;
    desktop.menuBar.fill(20, 24);
    desktop.statusItem.setLength(220);
    for (int i = 0; i < windowCount - 20; ++i) {
        platform::WindowList::Window window;
        window.number = quint32(1000 + i);
        window.ownerName = "app";
        window.bounds = Rect{40.0 + i, 40, 900, 700};
        desktop.addWindow(window);
    }
    Sampling sampling(desktop.services());
    for (auto _ : state) {
        sampling.controller.evaluate(true);
        benchmark::DoNotOptimize(sampling.placement.eligible());
    }
}
BENCHMARK(simulatedMac);

// Application windows of this process, overlapping down the screen.
std::vector<std::unique_ptr<QWidget>> showWindows()
{
    std::vector<std::unique_ptr<QWidget>> windows;
    for (int i = 0; i < windowCount; ++i) {
        auto& window = windows.emplace_back(std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint));
        window->setGeometry(40 + i * 7, 80 + i * 5, 400, 300);
        window->show();
    }
    QTest::qWait(500);
    return windows;
}

void x11(benchmark::State& state)
{
    if (QGuiApplication::platformName() != "xcb") {
        state.SkipWithError("needs an X server ($DISPLAY, QT_QPA_PLATFORM=xcb)");
        return;
    }
    const auto windows = showWindows();
    platform::native::Desktop desktop("tallomar-bench");
    Sampling sampling(desktop.services());
    const bool shown = QTest::qWaitFor([&] {
        sampling.controller.evaluate(true);
        return sampling.placement.eligible();
    }, 5000);
    if (!shown) {
        state.SkipWithError("the pill never showed");
        return;
    }
    for (auto _ : state) {
        sampling.controller.evaluate(true);
        benchmark::DoNotOptimize(sampling.placement.eligible());
    }
    state.counters["listed"] = double(desktop.windowList.windows().value_or(std::vector<platform::WindowList::Window>{}).size());
}
BENCHMARK(x11)->Unit(benchmark::kMicrosecond);

// The window list alone, which a step reads twice: for the menu bar and for what covers the pill.
void x11ListOnly(benchmark::State& state)
{
    const auto windows = showWindows();
    platform::native::Desktop desktop("tallomar-bench");
    for (auto _ : state)
        benchmark::DoNotOptimize(desktop.windowList.windows());
}
BENCHMARK(x11ListOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
