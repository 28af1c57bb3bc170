// The overlay samples the menu bar every 0.3 seconds and once more on every engine tick:
// filter the window list, find our item, build the sample, feed the stabiliser, judge.
#include "tallomar/menubar/placement/PillPlacementLogic.h"
#include "tallomar/menubar/placement/PillPlacementState.h"

#include <benchmark/benchmark.h>

namespace {

using platform::Rect;
using tallomar::ListedWindow;
namespace logic = tallomar::PillPlacementLogic;

constexpr int statusLevel = 25;
const Rect screen{0, 0, 1512, 982};

// A busy desktop: a full menu bar of status items, then ordinary windows behind it.
std::vector<ListedWindow> busyDesktop(int statusItems, int normalWindows)
{
    std::vector<ListedWindow> windows;
    windows.push_back({1, 100, "tallomar", statusLevel, Rect{860, 945, 236, 37}, true});
    for (int i = 0; i < statusItems; ++i)
        windows.push_back({quint32(10 + i), 200 + i, "item", statusLevel, Rect{1100.0 + i * 12, 945, 28, 37}, true});
    for (int i = 0; i < normalWindows; ++i)
        windows.push_back({quint32(1000 + i), 900 + i, "app", 0, Rect{40.0 + i, 40, 900, 700}, i % 3 != 0});
    return windows;
}

void sampleStep(benchmark::State& state)
{
    const auto windows = busyDesktop(int(state.range(0)), int(state.range(1)));
    tallomar::PillPlacementState placement;
    for (auto _ : state) {
        const auto frames = logic::statusFrames(windows, statusLevel, screen);
        const auto match = logic::matchItem(frames, logic::pillWidth, {screen});
        const auto m = logic::measure(1, screen, 838, 37, frames, match, std::nullopt, frames.empty(), true);
        placement.advance(m.sample, m.missingItem);
        placement.judgeSample(m.sample.placement, placement.surfaceCheck(1, true));
        benchmark::DoNotOptimize(placement.takeAccountingAnswer());
    }
}
BENCHMARK(sampleStep)->Args({8, 20})->Args({30, 200});

} // namespace

BENCHMARK_MAIN();
