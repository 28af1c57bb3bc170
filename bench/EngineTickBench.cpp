// One engine tick on the simulated desktop: an eligible second in a running session whose
// next ping is far off, so the tick talks to nobody. Fake time stays inside one hour, so no
// hourly report is made either; the profile's save every 30 seconds is part of the cost.
#include "bench/BenchMain.h"
#include "engine/EngineWorld.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using tallomar::BarState;
using tallomar::SessionClock;

void eligibleTick(benchmark::State& state)
{
    EngineWorld world;
    world.sessions.setPingSeconds(1'000'000'000);
    world.startRunning();
    if (world.sessionClock().phase() != SessionClock::Phase::running) {
        state.SkipWithError("no session");
        return;
    }
    const QDateTime inTheHour = world.clock.now();
    for (auto _ : state) {
        world.clock.setNow(inTheHour);
        world.scheduler.advance(1);
        benchmark::DoNotOptimize(world.engine->state());
    }
    if (world.engine->state().kind() != BarState::Kind::sponsor)
        state.SkipWithError("the tick did not count");
}
BENCHMARK(eligibleTick);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
