#include "ui/Damage.h"
#include "ui/Layout.h"
#include "ui/PathBuilder.h"
#include "ui/View.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace ui;

namespace {

constexpr QSizeF area{200, 120};

// The damage between two bodies laid out in one area.
QRegion damage(const View& before, const View& after)
{
    Layout first, second;
    return damageBetween(first.place(before, QRectF(QPointF(), area)), second.place(after, QRectF(QPointF(), area)));
}

View scene(const QString& words, const QColor& pill, double pillOffset, const QColor& shadow = Qt::black,
           std::optional<View> extra = std::nullopt)
{
    std::vector<View> rows{text(words, TextStyle{.font = {14}}),
                           shape(Shape::capsule(), ShapeStyle{.fill = Paint(pill)}).frame(60, 16).shadow(shadow, 4, 0, 2).offset(pillOffset, 0),
                           fill(Qt::gray).frame(40, 10).clip(Shape::roundedRect(4))};
    if (extra)
        rows.push_back(*extra);
    return vstack(rows, 8).frame(area.width(), area.height(), Alignment::topLeading());
}

} // namespace

TEST(Damage, CoversWhatChangedAndWhatItsEffectsReach)
{
    const View base = scene("Hola", Qt::red, 0);
    EXPECT_TRUE(damage(base, scene("Hola", Qt::red, 0)).isEmpty());

    // The text's line (with room for its glyphs) and nothing of the rows below it.
    const QRegion words = damage(base, scene("Chau", Qt::red, 0));
    EXPECT_FALSE(words.isEmpty());
    EXPECT_LT(words.boundingRect().bottom(), 32);

    // A new pill colour repaints the pill and its shadow, which falls 2 points lower and
    // blurs 8 points out.
    const QRect pill = damage(base, scene("Hola", Qt::blue, 0)).boundingRect();
    EXPECT_LE(pill.left(), -8);
    EXPECT_GE(pill.right(), 60 + 8 - 1);
    EXPECT_FALSE(damage(base, scene("Hola", Qt::red, 0, Qt::darkBlue)).isEmpty());

    // A move repaints where the pill was and where it is.
    const QRegion moved = damage(base, scene("Hola", Qt::red, 100));
    EXPECT_TRUE(moved.contains(QPoint(30, 35)));
    EXPECT_TRUE(moved.contains(QPoint(130, 35)));
    EXPECT_FALSE(moved.contains(QPoint(30, 5)));

    // A view that comes repaints its area; a canvas repaints each time, its code being unknown.
    const View dot = fill(Qt::green).frame(10, 10);
    EXPECT_TRUE(damage(base, scene("Hola", Qt::red, 0, Qt::black, dot)).contains(QPoint(30, 70)));
    const View drawn = canvas([](QPainter&, QSizeF) {}).frame(10, 10);
    EXPECT_TRUE(damage(scene("Hola", Qt::red, 0, Qt::black, drawn), scene("Hola", Qt::red, 0, Qt::black, drawn)).contains(QPoint(30, 70)));
}

TEST(Damage, AClipCutsWhatChangedInside)
{
    const auto clipped = [](double x) {
        return fill(Qt::red).frame(20, 20).offset(x, 0).frame(40, 20, Alignment::topLeading()).clip(Shape::rectangle())
            .frame(area.width(), area.height(), Alignment::topLeading());
    };
    const QRect cut = damage(clipped(0), clipped(60)).boundingRect();
    EXPECT_LE(cut.right(), 40 + 1);
    EXPECT_FALSE(cut.isEmpty());
}

namespace {

// A hairline progress edge over a card, as the pills draw it: an open path along the bottom,
// round a corner and up the side, trimmed to a share of its length.
const QRectF card(0, 0, area.width(), 28);

QPainterPath hook(const QRectF& r)
{
    QPainterPath path(QPointF(r.left() + 6, r.bottom() - 0.375));
    path.lineTo(r.right() - 6, r.bottom() - 0.375);
    path.arcTo(QRectF(r.right() - 11.625, r.bottom() - 11.625, 11.25, 11.25), 270, 90);
    path.lineTo(r.right() - 0.375, r.top());
    return path;
}

View edgeCard(double from, double to, double width)
{
    const ShapeStyle edge{.stroke = Paint(QColor(245, 230, 200)), .strokeStyle = {.width = width}, .trimFrom = from, .trimTo = to};
    return zstack({fill(QColor(30, 58, 47)), text("Café", TextStyle{.font = {13}, .color = Qt::white}).offset(30, 4),
                   shape(Shape(&hook), edge)},
                  Alignment::topLeading())
        .frame(card.width(), card.height(), Alignment::topLeading())
        .clip(Shape::roundedRect(6))
        .frame(area.width(), area.height(), Alignment::topLeading());
}

int areaOf(const QRegion& region)
{
    int sum = 0;
    for (const QRect& r : region)
        sum += r.width() * r.height();
    return sum;
}

QImage painted(const Placed& placed, double scale)
{
    QImage image((area * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    placed.paint(painter);
    return image;
}

// What a translucent host shows after it repaints `damage` over `shown`: each area cleared and
// painted on its own.
void repaint(QImage& shown, const Placed& placed, const QRegion& damage)
{
    QPainter painter(&shown);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    for (const QRect& rect : damage) {
        painter.setClipRect(rect);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        placed.paint(painter);
    }
}

int differingPixels(const QImage& one, const QImage& other)
{
    int count = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            count += one.pixel(x, y) != other.pixel(x, y);
    return count;
}

} // namespace

// Repainting the damage over what was shown shows every pixel of the new render, and a step of
// the end by one device pixel damages a few pixels around it, not the whole edge.
TEST(Damage, AMovedStrokeEndRepaintsOnlyTheStretchBetweenItsEnds)
{
    struct Case {
        const char* what;
        double fromBefore, toBefore, fromAfter, toAfter;
        double scale;
        double width = 0.75;
        bool small = true;
    };
    const double pixel = 1 / (PathBuilder::length(hook(card)) * 2);
    const std::vector<Case> cases{
        {"one pixel along the bottom", 0, 0.3, 0, 0.3 + pixel, 2},
        {"one pixel in the corner", 0, 0.9, 0, 0.9 + pixel, 2},
        {"into the corner at scale 1", 0, 0.86, 0, 0.86 + 8 * pixel, 1},
        {"one pixel up the side", 0, 0.97, 0, 0.97 + pixel, 2},
        {"its start, one pixel on", 0.5, 0.8, 0.5 + pixel, 0.8, 2},
        {"a wide line's end in the corner", 0, 0.9, 0, 0.9 + pixel, 2, 3},
        {"back to nothing", 0, 0.7, 0, 0, 2, 0.75, false},
        {"both ends at once", 0.1, 0.2, 0.6, 0.95, 2, 0.75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const View was = edgeCard(c.fromBefore, c.toBefore, c.width), is = edgeCard(c.fromAfter, c.toAfter, c.width);
        Layout first, second;
        const Placed before = first.place(was, QRectF(QPointF(), area)), after = second.place(is, QRectF(QPointF(), area));
        const QRegion changed = damageBetween(before, after);
        QImage shown = painted(before, c.scale);
        const QImage expected = painted(after, c.scale);
        ASSERT_GT(differingPixels(shown, expected), 0);
        repaint(shown, after, changed);
        EXPECT_EQ(differingPixels(shown, expected), 0);
        if (c.small) {
            EXPECT_LT(areaOf(changed), 100);
        }
    }
}

// A host repaints small areas on their own: each must come out as in a whole paint, also where
// what is drawn there depends on what lies outside (a shadow's blur).
TEST(Damage, AnAreaRepaintedAloneLooksAsInAWholePaint)
{
    const View card = zstack({fill(Qt::white), text("Café", TextStyle{.font = {13}, .color = Qt::black}).offset(8, 4)},
                             Alignment::topLeading())
                          .frame(80, 28, Alignment::topLeading());
    const struct {
        const char* what;
        View view;
    } scenes[]{
        {"a shadow of content", card.shadow(Qt::black, 4, 0, 2)},
        {"a shadow inside a group's opacity", card.clip(Shape::roundedRect(6)).shadow(Qt::black, 4, 0, 2).opacity(0.8)},
        {"content inside a shaped clip", card.clip(Shape::roundedRect(6)).opacity(0.8)},
    };
    const QRect areas[]{{20, 36, 6, 4}, {86, 30, 4, 6}, {28, 10, 10, 10}, {0, 0, 3, 3}};
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.what);
        const View placedAt = scene.view.offset(10, 10).frame(area.width(), area.height(), Alignment::topLeading());
        Layout layout;
        const Placed placed = layout.place(placedAt, QRectF(QPointF(), area));
        const QImage whole = painted(placed, 2);
        for (const QRect& rect : areas) {
            QImage shown = whole;
            repaint(shown, placed, rect);
            EXPECT_EQ(differingPixels(shown, whole), 0) << rect.x() << "," << rect.y();
        }
    }
}
