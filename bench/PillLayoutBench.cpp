// A pulsing or progressing pill is evaluated, laid out and painted on every display frame:
// measure one frame of a clear status pill into an offscreen image.
#include "tallomar/menubar/CutFace.h"

#include "ui/Layout.h"

#include "support/HangingShape.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace ui;
using testing_support::hanging;

View clearPill(double progress)
{
    const TextStyle status{.font = {11.5, Weight::semibold}, .color = Qt::white};
    const TextStyle side{.font = {11.5, Weight::regular}, .color = QColor(255, 255, 255, 191)};
    const View edge = shape(hanging(5), ShapeStyle{.stroke = Paint(QColor(255, 255, 255, 128)),
                                                   .strokeStyle = {.width = 0.75},
                                                   .inner = true,
                                                   .trimTo = progress});
    return hstack({tallomar::CutFace(tallomar::Face::play).body(Qt::white).frame(22, 20).padding(Insets{0, 9, 0, 0}),
                   hstack({text("En pausa", status), spacer(), text("25 min", side).fixedSize()}, 9)
                       .padding(Insets{0, 9, 0, 10})},
                  0)
        .frame(236, 22, Alignment::leading())
        .background(fill(QColor(0, 0, 0, 1)))
        .overlay(edge)
        .opacity(0.5 + progress / 2)
        .clip(hanging(5));
}

void pillFrame(benchmark::State& state)
{
    QImage target(236 * 2, 22 * 2, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    double progress = 0;
    for (auto _ : state) {
        progress = progress >= 1 ? 0 : progress + 1.0 / 60;
        const View pill = clearPill(progress);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        Layout layout;
        layout.size(pill, Proposal::ideal());
        layout.place(pill, QRectF(0, 0, 236, 22)).paint(painter);
    }
    benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(pillFrame)->Unit(benchmark::kMicrosecond);

// The same frame without painting: the share of layout in it.
void pillLayout(benchmark::State& state)
{
    double progress = 0;
    for (auto _ : state) {
        progress = progress >= 1 ? 0 : progress + 1.0 / 60;
        const View pill = clearPill(progress);
        Layout layout;
        layout.size(pill, Proposal::ideal());
        benchmark::DoNotOptimize(layout.place(pill, QRectF(0, 0, 236, 22)));
    }
}
BENCHMARK(pillLayout)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
