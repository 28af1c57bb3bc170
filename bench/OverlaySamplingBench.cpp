// One advancing sampling step of the overlay, as its 0.3-second timer runs it: read the window
// list, find the item, feed the stabiliser, measure whether the pill is shown, judge. On the
// simulated Mac, and on the real X server of $DISPLAY with the real window list: as it runs
// when nothing changed, and right after a window moved.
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
#include <cstdlib>
#include <xcb/xcb.h>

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

// The controller on the real X server, with the windows of showWindows() open.
struct OnX11 {
    std::vector<std::unique_ptr<QWidget>> windows = showWindows();
    platform::native::Desktop desktop{"tallomar-bench"};
    Sampling sampling{desktop.services()};

    bool pillShown()
    {
        return QTest::qWaitFor([&] {
            sampling.controller.evaluate(true);
            return sampling.placement.eligible();
        }, 5000);
    }
    double listed() const
    {
        return double(desktop.windowList.windows().value_or(std::vector<platform::WindowList::Window>{}).size());
    }
};

bool onX11(benchmark::State& state)
{
    if (QGuiApplication::platformName() == "xcb")
        return true;
    state.SkipWithError("needs an X server ($DISPLAY, QT_QPA_PLATFORM=xcb)");
    return false;
}

// Nothing when the run is skipped.
std::unique_ptr<OnX11> pillShownOnX11(benchmark::State& state)
{
    if (!onX11(state))
        return nullptr;
    auto x = std::make_unique<OnX11>();
    if (x->pillShown())
        return x;
    state.SkipWithError("the pill never showed");
    return nullptr;
}

void x11(benchmark::State& state)
{
    const auto x = pillShownOnX11(state);
    if (!x)
        return;
    for (auto _ : state) {
        x->sampling.controller.evaluate(true);
        benchmark::DoNotOptimize(x->sampling.placement.eligible());
    }
    state.counters["listed"] = x->listed();
}
BENCHMARK(x11)->Unit(benchmark::kMicrosecond);

// The step right after a change, which reads the whole list again: a pop-up moves before each
// one. Override-redirect, so that no window manager stands between the move and the server.
void x11AfterChange(benchmark::State& state)
{
    const auto x = pillShownOnX11(state);
    if (!x)
        return;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t popUp = xcb_generate_id(c);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, popUp, screen->root, 200, 400, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(c, popUp);
    const auto sync = [c] { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };
    sync();
    uint32_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const uint32_t position[] = {200 + step++ % 100, 400};
        xcb_configure_window(c, popUp, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
        sync();
        state.ResumeTiming();
        x->sampling.controller.evaluate(true);
        benchmark::DoNotOptimize(x->sampling.placement.eligible());
    }
    state.counters["listed"] = x->listed();
    xcb_disconnect(c);
}
BENCHMARK(x11AfterChange)->Unit(benchmark::kMicrosecond);

// The window list alone, as a step reads it once.
void x11ListOnly(benchmark::State& state)
{
    if (!onX11(state))
        return;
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
