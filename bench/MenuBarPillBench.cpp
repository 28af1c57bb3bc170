// One display frame of a moving pill: the body evaluated as the host does, laid out and painted
// at scale 2. The sponsor pill's edge glides towards a progress that changes every second; the
// preparing pill pulses. Texts are measured once before timing, as after the first frame.
#include "bench/BenchMain.h"
#include "tallomar/menubar/views/MenuBarView.h"

#include "menubar/SampleAd.h"
#include "menubar/ViewFrames.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace tallomar;

constexpr double height = 32;

void paintFrame(ViewFrames& frames, QImage& target, const MenuBarView& pill, double now)
{
    const ui::View view = frames.evaluate([&](ui::Context& context) { return pill.body(context); }, now);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    ui::Layout layout;
    layout.size(view, ui::Proposal::ideal());
    layout.place(view, QRectF(0, 0, 246, height)).paint(painter);
}

void run(benchmark::State& state, const std::function<PillState(double now)>& stateAt)
{
    QImage target(246 * 2, int(height) * 2, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    ViewFrames frames;
    frames.environment = {.colorScheme = ui::ColorScheme::dark, .displayScale = 2};
    double now = 0;
    paintFrame(frames, target, MenuBarView{stateAt(now), height, true}, now);
    for (auto _ : state) {
        now += 1.0 / 60;
        paintFrame(frames, target, MenuBarView{stateAt(now), height, true}, now);
    }
    benchmark::DoNotOptimize(target.constBits());
}

void sponsorEdgeMoving(benchmark::State& state)
{
    const Ad ad = sampleAd("Café Lumbre", "Tostado cada semana en tu ciudad",
                           {.accent = "#E8A33D", .background = "#1E3A2F", .title = "#F5E6C8"}, "bolt.fill");
    run(state, [&ad](double now) { return PillState::sponsor(ad, std::fmod(std::floor(now), 60) / 60); });
}
BENCHMARK(sponsorEdgeMoving)->Unit(benchmark::kMicrosecond);

void preparingPulsing(benchmark::State& state)
{
    run(state, [](double) { return PillState::preparing(); });
}
BENCHMARK(preparingPulsing)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks(argc, argv);
}
