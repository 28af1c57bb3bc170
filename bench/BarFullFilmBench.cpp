// The bar-full film while its card is open: one frame of it (built, laid out and painted), and
// the film shown in a host for ten seconds of real time at the pace it asks for frames, with
// the share of a core it takes.
#include "bench/BenchMain.h"
#include "tallomar/panel/BarFullAnimation.h"
#include "tallomar/panel/BarFullAnimationView.h"

#include "ui/Context.h"
#include "ui/Host.h"
#include "ui/Layout.h"
#include "ui/Store.h"

#include "platform/QtScheduler.h"
#include "platform/SystemClock.h"
#include "platform/sim/FakeReduceMotion.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace {

using namespace ui;
using tallomar::BarFullKind;

// Frames across a whole cycle, so that phases, their animations and the fades all count.
void filmFrame(benchmark::State& state)
{
    const auto kind = BarFullKind(state.range(0));
    QImage target(316 * 2, 96 * 2, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    Store store;
    double now = 0;
    for (auto _ : state) {
        now += 1.0 / 60;
        store.beginPass();
        Context context(store, now, Environment{.displayScale = 2});
        const View film = tallomar::BarFullAnimationView{kind}.body(context);
        store.endPass();
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        Layout layout;
        layout.size(film, Proposal::ideal());
        layout.place(film, QRectF(0, 0, 316, 96)).paint(painter);
    }
    benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(filmFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Ten seconds on the wall clock with the film on screen: the process's processor time over
// that span.
void filmRunning(benchmark::State& state)
{
    platform::SystemClock clock;
    platform::QtScheduler scheduler;
    platform::sim::FakeReduceMotion reduceMotion;
    constexpr double seconds = 10;
    double share = 0;
    for (auto _ : state) {
        Host host(clock, scheduler, reduceMotion);
        host.setBody([](Context& context) { return tallomar::BarFullAnimationView{BarFullKind::b1}.body(context); });
        host.resize(316, 96);
        host.show();
        const std::clock_t before = std::clock();
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        share = double(std::clock() - before) / CLOCKS_PER_SEC / seconds;
    }
    state.counters["cpu_share"] = share;
    std::printf("film running for %.0f s: %.1f %% of a core\n", seconds, share * 100);
}
BENCHMARK(filmRunning)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks(argc, argv);
}
