// A pulsing or progressing pill is evaluated, laid out and painted on every display frame:
// measure one frame of a clear status pill into an offscreen image. The dropdown panel is a
// larger tree evaluated on every change of what it shows and repainted far more often.
#include "bench/BenchMain.h"
#include "tallomar/menubar/views/CutFace.h"
#include "tallomar/panel/SponsorFullCard.h"

#include "ui/Context.h"
#include "ui/Layout.h"
#include "ui/Store.h"

#include "support/HangingShape.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace ui;
using testing_support::hanging;

// Builds the whole tree anew for one `progress` from 0 to 1, which drives two things: how much of
// the outline is drawn, and the opacity of the pill. At 0 the pill is half opaque, at 0.25 it is
// 0.625, at 1 fully opaque.
View clearPill(double progress)
{
    const TextStyle status{.font = {11.5, Weight::semibold}, .color = Qt::white};
    const TextStyle side{.font = {11.5, Weight::regular}, .color = QColor(255, 255, 255, 191)};
    // The outline uses the same `hanging(5)` shape as the clip below; change one radius and the
    // stroke no longer follows the cut edge.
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

// One frame of a tree: laid out in `size` and painted into a cleared target.
void drawFrame(QImage& target, const View& tree, QSizeF size)
{
    // The pill is translucent, so without clearing, the previous frame would show through and
    // build up from one iteration to the next.
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    Layout layout;
    // The answer is dropped because the caller fixes the rectangle. The measuring is still part of
    // a frame's cost and comes before placing, in the same `Layout`.
    layout.size(tree, Proposal::ideal());
    layout.place(tree, QRectF(QPointF(), size)).paint(painter);
}

// Building the tree happens inside the loop and counts towards the time; the image is allocated
// once outside it and does not.
void pillFrame(benchmark::State& state)
{
    // 236 by 22 points at a pixel ratio of 2 makes 472 by 44 pixels; the ratio lets the painter
    // keep working in points.
    QImage target(236 * 2, 22 * 2, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    double progress = 0;
    for (auto _ : state) {
        // The first iteration draws 1/60, and 0 comes up only after a value of 1 or more.
        // Consecutive frames therefore never show the same progress.
        progress = progress >= 1 ? 0 : progress + 1.0 / 60;
        drawFrame(target, clearPill(progress), QSizeF(236, 22));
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
        // Evaluating the tree is timed here too, so the difference from `pillFrame` is what
        // clearing and painting cost.
        const View pill = clearPill(progress);
        Layout layout;
        layout.size(pill, Proposal::ideal());
        // Nothing paints the placed tree, so it is handed to the benchmark library to keep the
        // compiler from dropping the work.
        benchmark::DoNotOptimize(layout.place(pill, QRectF(0, 0, 236, 22)));
    }
}
BENCHMARK(pillLayout)->Unit(benchmark::kMicrosecond);

tallomar::Ad sponsorAd()
{
    tallomar::Ad ad;
    ad.sponsorName = "Cafetería Norte";
    ad.tagline = "Café de especialidad";
    ad.body = "Café de especialidad, tostado cada semana en tu ciudad. Envío gratis en tu primer pedido.";
    ad.accentHex = "#C0392B";
    ad.windowBgHex = "#1E2A44";
    ad.windowTitleHex = "#FFD400";
    return ad;
}

// A dropdown-sized tree: header, the sponsor card, balance, payout row, a week chart of seven
// bars and two action buttons.
View dropdown(double balance)
{
    // Each call starts from an empty store, so no state passes from one tree to the next.
    Store store;
    Context context(store, 0, {});
    const QColor ink(29, 29, 31), muted(110, 110, 115);
    const TextStyle title{.font = {13, Weight::semibold}, .color = ink};
    const TextStyle body{.font = {12}, .color = muted};
    const TextStyle caption{.font = {10.5}, .color = muted};
    const View header = hstack({symbol("bolt.fill", 13, ink), text("Tallomar", title), spacer(),
                                text("Activo", caption), symbol("slider.horizontal.3", 13, muted)},
                               6);
    const View card = tallomar::SponsorFullCard{sponsorAd(), 0.4, [] {}, nullptr}.body(context);
    const View amount = hstack({text("US$", TextStyle{.font = {14, Weight::medium}, .color = muted}),
                                text(QString::number(balance, 'f', 2), TextStyle{.font = {34, Weight::bold}, .color = ink})},
                               4, VAlign::bottom);
    const View payout = hstack({text("Próximo pago", body), spacer(), text("15 de enero", body), symbol("chevron.down", 10, muted)}, 6);
    std::vector<View> bars;
    const char* days[] = {"L", "M", "X", "J", "V", "S", "D"};
    // Heights run from 10 to 64 in steps of 9. As 5 and 7 share no factor, the seven days get
    // seven different heights: a balance of 12.34 gives 55, 37, 19, 64, 46, 28 and 10. Only the
    // whole part of the balance moves them.
    for (int day = 0; day < 7; ++day)
        bars.push_back(vstack({spacer(), shape(Shape::roundedRect(3), ShapeStyle{.fill = Paint(QColor(52, 120, 246))})
                                             .frame(18, 10 + 9 * ((day * 5 + int(balance)) % 7)),
                               text(days[day], caption)},
                              4));
    // The row's height is fixed, so the chart takes the same room whatever the bars are; the
    // tallest, at 64, fits within it.
    const View chart = hstack(std::move(bars), 0).frame(std::nullopt, 90);
    // The unbounded width lets both buttons stretch over the row. The capsule is added after the
    // padding, so it covers the padding as well as the label.
    const auto action = [&](const QString& label, const QColor& color) {
        return button(text(label, TextStyle{.font = {13, Weight::medium}, .color = Qt::white})
                          .frame(FrameBounds{.maxWidth = Proposal::infinity})
                          .padding(Insets{8, 12, 8, 12})
                          .background(shape(Shape::capsule(), ShapeStyle{.fill = Paint(color)})),
                      [] {});
    };
    const View actions = hstack({action("Retirar", QColor(52, 120, 246)), action("Pausar", muted)}, 10);
    return vstack({header, card, amount, payout, chart, actions}, 14)
        .padding(16)
        .frame(380, std::nullopt, Alignment::top());
}

// The width repeats the 380 that `dropdown` gives its frame, so the two must change together. The
// tree leaves its height open; 520 is the room it is placed in.
constexpr QSizeF dropdownSize(380, 520);

void dropdownLayout(benchmark::State& state)
{
    // Built once, outside the loop: unlike `pillLayout`, this times measuring and placing without
    // evaluation.
    const View tree = dropdown(12.34);
    for (auto _ : state) {
        Layout layout;
        layout.size(tree, Proposal::ideal());
        benchmark::DoNotOptimize(layout.place(tree, QRectF(QPointF(), dropdownSize)));
    }
}
BENCHMARK(dropdownLayout)->Unit(benchmark::kMicrosecond);

QImage panelTarget()
{
    // Gives 760 by 1040 pixels. A new QImage holds undefined pixels, so whoever paints into it has
    // to fill it first.
    QImage target((dropdownSize * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    return target;
}

// A new value on screen: the tree is built, laid out and painted.
void dropdownFirstPaint(benchmark::State& state)
{
    QImage target = panelTarget();
    double balance = 0;
    for (auto _ : state) {
        // Every step changes the amount shown to two decimals, so each iteration has a new text to
        // lay out. The bars change about once in a hundred steps, when the whole part does.
        balance += 0.01;
        drawFrame(target, dropdown(balance), dropdownSize);
    }
    benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(dropdownFirstPaint)->Unit(benchmark::kMicrosecond);

// The window asks for a repaint with nothing changed: only the placed tree is painted.
void dropdownRepaint(benchmark::State& state)
{
    QImage target = panelTarget();
    const View tree = dropdown(12.34);
    Layout layout;
    layout.size(tree, Proposal::ideal());
    // Measured and placed before the loop, so the iterations pay for clearing and painting alone.
    const Placed placed = layout.place(tree, QRectF(QPointF(), dropdownSize));
    for (auto _ : state) {
        target.fill(Qt::transparent);
        // Made and destroyed within the iteration, so painting has ended before the next `fill`
        // touches the image.
        QPainter painter(&target);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        placed.paint(painter);
    }
    benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(dropdownRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this when the application object is constructed, so it has to be set before
    // anything creates one. It lets the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks(argc, argv);
}
