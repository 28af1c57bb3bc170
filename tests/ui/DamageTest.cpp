#include "ui/Damage.h"
#include "ui/Layout.h"
#include "ui/View.h"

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
