// The dropdown's whole content for one frame: the window state computed from the live stores,
// the body evaluated, laid out and painted at scale 2, with a sponsor running and a balance.
// And the open dropdown's host through an engine tick: what it spends (evaluating, laying out,
// painting) and the share of its area it paints again, against painting it all.
#include "bench/BenchMain.h"
#include "panel/PopoverWorld.h"
#include "menubar/ViewFrames.h"

#include "ui/Layout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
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

// Times every event the host handles and adds up the area its paint events cover.
class HostWork : public QObject {
public:
    double seconds = 0;
    double paintedArea = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            for (const QRect& area : static_cast<QPaintEvent*>(event)->region())
                paintedArea += double(area.width()) * area.height();
        // Paint events come within an update request.
        if (handling_)
            return false;
        handling_ = true;
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(watched, event);
        seconds += timer.nsecsElapsed() / 1e9;
        handling_ = false;
        return true;
    }

private:
    bool handling_ = false;
};

void tickWhileOpen(benchmark::State& state, bool paintAll)
{
    PopoverWorld world;
    world.world.startRunning();
    world.world.earnings->applyBalance(3'456'700);
    world.build();
    world.view->willPresent();
    world.settle();
    QCoreApplication::processEvents();
    HostWork work;
    world.host.installEventFilter(&work);
    for (auto _ : state) {
        work.seconds = 0;
        world.world.second();
        if (paintAll)
            world.host.update();
        QCoreApplication::processEvents();
        state.SetIterationTime(work.seconds);
    }
    const double area = double(world.host.width()) * world.host.height();
    state.counters["repaintedShare"] = work.paintedArea / area / double(state.iterations());
}

void engineTick(benchmark::State& state) { tickWhileOpen(state, false); }
BENCHMARK(engineTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same ticks with the whole dropdown painted each time, for comparison.
void engineTickPaintingAll(benchmark::State& state) { tickWhileOpen(state, true); }
BENCHMARK(engineTickPaintingAll)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks(argc, argv);
}
