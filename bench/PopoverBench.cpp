// The dropdown's whole content for one frame: the window state computed from the live stores,
// the body evaluated, laid out and painted at scale 2, with a sponsor running and a balance.
#include "bench/BenchMain.h"
#include "panel/PopoverWorld.h"
#include "menubar/ViewFrames.h"

#include "ui/Layout.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace tallomar;

void paintFrame(ViewFrames& frames, QImage& target, PopoverView& view, double now)
{
    const ui::View body = frames.evaluate([&](ui::Context& context) { return view.body(context); }, now);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    ui::Layout layout;
    const QSizeF size = layout.size(body, ui::Proposal::ideal());
    layout.place(body, QRectF(QPointF(), size)).paint(painter);
}

void run(benchmark::State& state, bool withPicture)
{
    PopoverWorld world;
    if (!withPicture)
        world.pictures.clear();
    world.world.startRunning();
    world.world.earnings->applyBalance(3'456'700);
    world.build();
    world.view->willPresent();

    QImage target(int(PopoverView::width) * 2, 1400, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    ViewFrames frames;
    frames.environment = {.colorScheme = ui::ColorScheme::dark, .displayScale = 2};
    double now = 0;
    paintFrame(frames, target, *world.view, now);
    for (auto _ : state) {
        now += 1.0 / 60;
        paintFrame(frames, target, *world.view, now);
    }
    benchmark::DoNotOptimize(target.constBits());
}

void sponsorWithPicture(benchmark::State& state) { run(state, true); }
BENCHMARK(sponsorWithPicture)->Unit(benchmark::kMicrosecond);

void sponsorWithoutPicture(benchmark::State& state) { run(state, false); }
BENCHMARK(sponsorWithoutPicture)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks(argc, argv);
}
