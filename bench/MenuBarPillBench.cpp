// One display frame of a moving pill: the body evaluated as the host does, laid out and painted
// at scale 2. The sponsor pill's edge glides towards a progress that changes every second; the
// preparing pill pulses. Texts are measured once before timing, as after the first frame.
// And the floating pill in a host on the offscreen display, as on a desktop without a notch:
// one step of its edge, from the frame the host asks for to the paint of what changed.
#include "bench/BenchMain.h"
#include "tallomar/menubar/views/MenuBarView.h"

#include "menubar/SampleAd.h"
#include "menubar/ViewFrames.h"

#include "ui/Host.h"

#include "platform/sim/FakeReduceMotion.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

using namespace tallomar;

constexpr double height = 32;

Ad sponsorAd()
{
    return sampleAd("Café Lumbre", "Tostado cada semana en tu ciudad",
                    {.accent = "#E8A33D", .background = "#1E3A2F", .title = "#F5E6C8"}, "bolt.fill");
}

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
    const Ad ad = sponsorAd();
    run(state, [&ad](double now) { return PillState::sponsor(ad, std::fmod(std::floor(now), 60) / 60); });
}
BENCHMARK(sponsorEdgeMoving)->Unit(benchmark::kMicrosecond);

void preparingPulsing(benchmark::State& state)
{
    run(state, [](double) { return PillState::preparing(); });
}
BENCHMARK(preparingPulsing)->Unit(benchmark::kMicrosecond);

// The processor time of the events the host handles (its evaluation, its update requests with
// their paints), which a busy machine disturbs less than the time on the wall, and the area its
// paints cover.
class HostWork : public QObject {
public:
    double seconds = 0;
    double paintedArea = 0;
    int paints = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& area : static_cast<QPaintEvent*>(event)->region())
                paintedArea += double(area.width()) * area.height();
        }
        if (handling_)
            return false;
        handling_ = true;
        const double start = threadSeconds();
        QCoreApplication::sendEvent(watched, event);
        seconds += threadSeconds() - start;
        handling_ = false;
        return true;
    }

private:
    static double threadSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

    bool handling_ = false;
};

void sponsorEdgeStepInHost(benchmark::State& state)
{
    constexpr double floatingHeight = 30;
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::FakeReduceMotion reduceMotion;
    const Ad ad = sponsorAd();
    double progress = 0;
    ui::Host host(clock, scheduler, reduceMotion);
    host.setAttribute(Qt::WA_TranslucentBackground);
    host.setBody([&](ui::Context& context) {
        return MenuBarView{.state = PillState::sponsor(ad, progress), .height = floatingHeight, .hasNotch = false}.body(context);
    });
    host.resize(int(MenuBarView::pillWidth), int(floatingHeight));
    host.show();
    QCoreApplication::processEvents();
    HostWork work;
    host.installEventFilter(&work);
    double nextSecond = 1;
    for (auto _ : state) {
        work.seconds = 0;
        // Display frames until the host paints: the engine's second moves the progress on.
        for (const int painted = work.paints; work.paints == painted;) {
            scheduler.advance(1.0 / 60);
            if (clock.monotonicSeconds() >= nextSecond) {
                progress = std::fmod(nextSecond, 60) / 60;
                nextSecond += 1;
                host.refresh();
            }
            QCoreApplication::processEvents();
        }
        state.SetIterationTime(work.seconds);
    }
    const double area = double(host.width()) * host.height();
    state.counters["repaintedShare"] = work.paintedArea / area / double(state.iterations());
}
BENCHMARK(sponsorEdgeStepInHost)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks(argc, argv);
}
