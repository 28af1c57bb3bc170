#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/Layout.h"
#include "ui/PathBuilder.h"
#include "ui/Symbols.h"
#include "ui/View.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

constexpr double scale = 4;

// The colour at a point (in points) of an image rendered at `scale`.
QColor at(const QImage& image, double x, double y) { return image.pixelColor(int(x * scale), int(y * scale)); }

int alphaAt(const QImage& image, double x, double y) { return at(image, x, y).alpha(); }

QImage draw(const View& view, QSizeF size) { return render(view, size, scale); }

// The largest difference of any channel of any pixel between two renders of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
        }
    return largest;
}

} // namespace

TEST(Render, ContinuousCornersBendEarlierThanCircularOnes)
{
    const auto plate = [](bool continuous) {
        return shape(Shape::roundedRect(40, continuous), ShapeStyle{.fill = Paint(Qt::black)});
    };
    const QImage smooth = draw(plate(true), {300, 200});
    const QImage circular = draw(plate(false), {300, 200});
    // Where a circular corner only begins (40 from the corner), the continuous one has already
    // left the edge; it begins at 1.53 × 40 = 61.
    EXPECT_GT(alphaAt(circular, 260, 0), 250);
    EXPECT_LT(alphaAt(smooth, 260, 0), 30);
    EXPECT_GT(alphaAt(smooth, 238, 0), 250);
    for (const QImage* image : {&smooth, &circular}) {
        EXPECT_EQ(alphaAt(*image, 299.5, 0.5), 0);
        EXPECT_EQ(alphaAt(*image, 150, 100), 255);
    }
    // Too round to fit, continuous corners fall back to circular ones.
    EXPECT_EQ(draw(plate(true), {200, 80}), draw(plate(false), {200, 80}));
}

TEST(Render, TrimmedCircleRunsClockwiseFromThreeOClock)
{
    ShapeStyle ring{.stroke = Paint(Qt::black), .strokeStyle = StrokeStyle{.width = 4}, .trimTo = 0.25};
    const QImage image = draw(shape(Shape::circle(), ring), {40, 40});
    const auto onRing = [&](double degrees) {
        const double radians = degrees * M_PI / 180;
        return alphaAt(image, 20 + 19 * std::cos(radians), 20 + 19 * std::sin(radians)); // y down
    };
    EXPECT_EQ(onRing(45), 255);  // between 3 and 6 o'clock
    EXPECT_EQ(onRing(135), 0);
    EXPECT_EQ(onRing(-45), 0);
    EXPECT_NEAR(PathBuilder::length(PathBuilder::trimmed(PathBuilder::circle({0, 0, 40, 40}), 0.25, 0.75)),
                M_PI * 20, 0.05);
}

TEST(Render, ClipAndMaskKeepOnlyTheirShape)
{
    const QImage clipped = draw(fill(Qt::red).frame(40, 40).clip(Shape::circle()), {40, 40});
    EXPECT_EQ(at(clipped, 20, 20), QColor(Qt::red));
    EXPECT_EQ(alphaAt(clipped, 2, 2), 0);

    // A shaped clip touches only the pixels its shape does not cover wholly; they come out as
    // the shape filled alone would.
    const Shape rounded = Shape::roundedRect(12);
    const QImage roundedClip = draw(fill(Qt::red).frame(40, 40).clip(rounded).padding(0.3), {41, 41});
    const QImage roundedFill = draw(shape(rounded, ShapeStyle{.fill = Paint(Qt::red)}).frame(40, 40).padding(0.3), {41, 41});
    EXPECT_LE(largestDifference(roundedClip, roundedFill), 1);

    const View half = hstack({fill(Qt::black).frame(20, 40), spacer()}, 0);
    const QImage masked = draw(fill(Qt::blue).frame(40, 40).mask(half), {40, 40});
    EXPECT_EQ(at(masked, 10, 20), QColor(Qt::blue));
    EXPECT_EQ(alphaAt(masked, 30, 20), 0);
}

TEST(Render, GroupEffectsActOnTheGroup)
{
    // Two overlapping opaque squares at half opacity: the overlap is not darker.
    const View pair = zstack({fill(Qt::black).frame(30, 30), fill(Qt::black).frame(20, 20)}, Alignment::topLeading());
    const QImage faded = draw(pair.opacity(0.5), {30, 30});
    EXPECT_NEAR(alphaAt(faded, 10, 10), 128, 1);
    EXPECT_NEAR(alphaAt(faded, 25, 25), 128, 1);

    // Destination-out erases what lies beneath it; a canvas is a layer of its own, so erasing
    // inside it spares what lies beneath the canvas.
    const View hole = shape(Shape::circle(), {.fill = Paint(Qt::black)}).frame(20, 20).blend(Blend::destinationOut);
    const QImage punched = draw(zstack({fill(Qt::yellow), hole}).frame(40, 40), {40, 40});
    EXPECT_EQ(alphaAt(punched, 20, 20), 0);
    EXPECT_EQ(at(punched, 2, 2), QColor(Qt::yellow));
    const View visor = canvas([](QPainter& painter, QSizeF size) {
        painter.fillRect(QRectF(QPointF(), size), Qt::yellow);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillRect(QRectF(10, 10, 20, 20), Qt::black);
    });
    const QImage isolated = draw(zstack({fill(Qt::blue), visor}).frame(40, 40), {40, 40});
    EXPECT_EQ(at(isolated, 20, 20), QColor(Qt::blue));
    EXPECT_EQ(at(isolated, 2, 2), QColor(Qt::yellow));

    // Source-in paints only where the group below it has coverage.
    const View tinted = zstack({shape(Shape::circle(), {.fill = Paint(Qt::black)}), fill(Qt::green).blend(Blend::sourceIn)});
    const QImage tint = draw(tinted.frame(40, 40), {40, 40});
    EXPECT_EQ(at(tint, 20, 20), QColor(Qt::green));
    EXPECT_EQ(alphaAt(tint, 2, 2), 0);
}

TEST(Render, GradientsStrokesAndShadows)
{
    const QImage gradient = draw(fill(Paint::linear({{0, Qt::red}, {1, Qt::blue}})), {10, 40});
    EXPECT_GT(at(gradient, 5, 1).red(), 240);
    EXPECT_GT(at(gradient, 5, 39).blue(), 240);

    // An inner stroke lies within the edge; a plain stroke straddles it.
    const View frameShape = shape(Shape::rectangle(), {.stroke = Paint(Qt::black), .strokeStyle = {.width = 4}, .inner = true});
    const QImage inner = draw(frameShape.frame(20, 20).padding(10), {40, 40});
    EXPECT_EQ(alphaAt(inner, 11, 20), 255);
    EXPECT_EQ(alphaAt(inner, 9, 20), 0);

    const QImage shadowed = draw(fill(Qt::black).frame(20, 10).shadow(QColor(0, 0, 0, 153), 4, 0, 8).frame(40, 40), {40, 40});
    const int below = alphaAt(shadowed, 20, 29);
    EXPECT_GT(below, 40);
    EXPECT_LT(below, 153);
    EXPECT_EQ(alphaAt(shadowed, 20, 39), 0);
}

TEST(Render, SymbolsAreTintedAndUnknownOnesDrawNothing)
{
    const QSizeF size = Symbols::size("pause", 26);
    EXPECT_EQ(size, QSizeF(20, 24));
    const QImage pause = draw(symbol("pause", 26, Qt::red), size);
    EXPECT_EQ(at(pause, 5, 12), QColor(Qt::red)); // the left bar
    EXPECT_EQ(alphaAt(pause, 10, 12), 0);         // between the bars

    EXPECT_TRUE(Symbols::size("no.such.symbol", 12).isEmpty());
    const QImage nothing = draw(symbol("no.such.symbol", 12, Qt::red, true).frame(10, 10), {10, 10});
    for (int y = 0; y < nothing.height(); ++y)
        for (int x = 0; x < nothing.width(); ++x)
            ASSERT_EQ(nothing.pixelColor(x, y).alpha(), 0);
}


// Effects drawn without a layer (a kept shadow, a faded single view, a rectangular clip) look
// as they do through one; a normal blend forces the layer.
TEST(Render, EffectsWithoutLayersLookAsWithThem)
{
    const auto layered = [](const View& view) { return view.blend(Blend::normal); };
    const View card = text("Retirar", TextStyle{.font = {14}}).padding(12).background(
        shape(Shape::roundedRect(10), ShapeStyle{.fill = Paint(Qt::white)}));
    const auto shadowed = [](const View& view) { return view.shadow(QColor(0, 0, 0, 120), 6, 0, 3).padding(16); };
    const QImage kept = draw(shadowed(card), {120, 70});
    EXPECT_GT(alphaAt(kept, 60, 58), 0);
    EXPECT_LE(largestDifference(kept, draw(shadowed(layered(card)), {120, 70})), 2);

    const View red = fill(Qt::red).frame(20, 20);
    EXPECT_LE(largestDifference(draw(red.opacity(0.4), {20, 20}), draw(layered(red).opacity(0.4), {20, 20})), 1);
    // A shaped clip is drawn once, so overlapping views inside it fade as a group.
    const View overlapping = hstack({red, red}, -6).clip(Shape::capsule());
    EXPECT_LE(largestDifference(draw(overlapping.opacity(0.4), {34, 20}), draw(layered(overlapping).opacity(0.4), {34, 20})), 1);

    const Shape square([](const QRectF& rect) {
        QPainterPath path;
        path.addRect(rect);
        return path;
    });
    const View wide = fill(Qt::red).frame(60, 20).frame(30, 20);
    EXPECT_LE(largestDifference(draw(wide.clip(Shape::rectangle()), {30, 20}), draw(wide.clip(square), {30, 20})), 1);
}

TEST(Render, ImagesFitWithAnInsetOrFillAndAreCut)
{
    QImage bitmap(20, 10, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::red);
    const Image wide(bitmap);

    const QImage fitted = draw(image(wide, ContentMode::fit, 4).frame(40, 40), {40, 40});
    EXPECT_EQ(at(fitted, 20, 20), QColor(Qt::red));
    EXPECT_EQ(alphaAt(fitted, 5, 13), 255); // 32 × 16 from (4, 12)
    EXPECT_EQ(alphaAt(fitted, 20, 10), 0);
    EXPECT_EQ(alphaAt(fitted, 2, 20), 0);

    const QImage filled = draw(image(wide, ContentMode::fill).frame(40, 40).padding(10), {60, 60});
    EXPECT_EQ(at(filled, 11, 30), QColor(Qt::red));
    EXPECT_EQ(at(filled, 49, 11), QColor(Qt::red));
    EXPECT_EQ(alphaAt(filled, 5, 30), 0); // cut at the frame
    EXPECT_EQ(alphaAt(filled, 55, 30), 0);
}

// The lowest inked row (in points) of a render between two x positions.
double inkBottom(const QImage& image, double fromX, double toX)
{
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = int(fromX * scale); x < int(toX * scale); ++x)
            if (image.pixelColor(x, y).alpha() > 128)
                return (y + 1) / scale;
    return -1;
}

TEST(Render, MixedRunsShareOneBaseline)
{
    const TextStyle small{.font = {12}, .color = Qt::black}, large{.font = {34, Weight::bold}, .color = Qt::blue};
    const View amount = text({{"US$", small}, {"420", large}});
    Layout layout;
    const QSizeF size = layout.size(amount, Proposal::ideal());
    EXPECT_NEAR(size.width(), Fonts::width("US$", small.font) + Fonts::width("420", large.font), 1e-9);
    const QImage drawn = draw(amount, size);
    const double split = Fonts::width("US$", small.font);
    // "U" and the digits rest on the baseline ("0" overshoots it a little).
    EXPECT_NEAR(inkBottom(drawn, 0, split * 0.3), inkBottom(drawn, split + 1, size.width()), 0.5);
    EXPECT_NEAR(inkBottom(drawn, split + 1, size.width()), Fonts::ascent(large.font), 0.75);
}

// Shapes, text and shadows are kept as pixels from their second paint on. What is kept is what
// is drawn, wherever the view falls on the pixel grid; a changed view is drawn anew; one kept
// drawing serves another place a whole pixel away.
TEST(Render, KeptDrawingsLookAsDrawnAndFollowChanges)
{
    const auto scene = [](const QColor& ink, const QString& words, double shift) {
        const View outline = shape(Shape::roundedRect(30), ShapeStyle{.stroke = Paint(ink), .strokeStyle = {.width = 1}});
        const View pill = shape(Shape::capsule(), ShapeStyle{.fill = Paint(ink)}).frame(60, 16).shadow(QColor(0, 0, 0, 120), 4, 0, 2);
        const View copies = hstack({pill, pill}, 20);
        return zstack({outline, vstack({text(words, TextStyle{.font = {40}, .color = ink}), copies}, 10)})
            .frame(280, 180)
            .padding(Insets{shift, shift, 0, 0});
    };
    for (const double shift : {0.0, 0.3}) {
        SCOPED_TRACE(shift);
        const QImage red = draw(scene(Qt::red, "Hola", shift), {282, 182});
        EXPECT_EQ(draw(scene(Qt::red, "Hola", shift), {282, 182}), red);
        EXPECT_EQ(draw(scene(Qt::red, "Hola", shift), {282, 182}), red);
        const QImage blue = draw(scene(Qt::blue, "Chau", shift), {282, 182});
        EXPECT_EQ(draw(scene(Qt::blue, "Chau", shift), {282, 182}), blue);
        EXPECT_EQ(at(red, shift + 141, shift + 1), QColor(Qt::red)); // the outline's top edge
        EXPECT_EQ(at(blue, shift + 141, shift + 1), QColor(Qt::blue));
        EXPECT_GT(largestDifference(red, draw(scene(Qt::red, "Chau", shift), {282, 182})), 200);
    }
    // The two pills of one scene, 80 points (320 pixels) apart, are the same pixels.
    const QImage pills = draw(scene(Qt::red, "Hola", 0), {282, 182});
    int inked = 0;
    for (int y = int(100 * scale); y < int(140 * scale); ++y)
        for (int x = int(60 * scale); x < int(130 * scale); ++x) {
            ASSERT_EQ(pills.pixelColor(x, y), pills.pixelColor(x + int(80 * scale), y)) << x << "," << y;
            inked += pills.pixelColor(x, y).alpha() > 0;
        }
    EXPECT_GT(inked, 1000);
}
