/*
 * Checks what sizes layout gives to views, where it places them and which of them a point hits.
 * Layout either measures a view against a Proposal or places it in a rectangle, which gives a tree
 * of Placed nodes whose rectangles all share the root's coordinates. A view smaller than its
 * bounds is centred in them, and several expected positions include that shift. Modifiers such as
 * a frame, padding or an id add a level to the tree, so the tests step through children[0] to
 * reach the view inside.
 */
#include "ui/Fonts.h"
#include "ui/Layout.h"
#include "ui/Node.h"
#include "ui/View.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

View box(double width, double height) { return fill(Qt::red).frame(width, height); }

// The layout may go when this returns, but the view may not if the caller follows the tree's
// nodes. With a temporary view, read only rectangles and identities afterwards.
Placed placeIn(const View& view, QSizeF bounds)
{
    Layout layout;
    return layout.place(view, QRectF(QPointF(), bounds));
}

} // namespace

TEST(Layout, StackSpacingAndCrossAlignment)
{
    struct Case {
        VAlign alignment;
        double firstTop;
    };
    for (const Case& c : {Case{VAlign::top, 15}, Case{VAlign::center, 20}, Case{VAlign::bottom, 25}}) {
        const Placed root = placeIn(hstack({box(20, 10), box(30, 20)}, 5, c.alignment), {100, 50});
        // The row is 20 + 5 + 30 = 55 wide and as high as its taller child. Centred in 100 by 50
        // it starts at 22.5 and 15, and the alignment moves only the lower child, within those 20
        // points.
        EXPECT_EQ(root.rect, QRectF(22.5, 15, 55, 20));
        EXPECT_EQ(root.children[0].rect, QRectF(22.5, c.firstTop, 20, 10));
        EXPECT_EQ(root.children[1].rect, QRectF(47.5, 15, 30, 20));
    }
    const Placed column = placeIn(vstack({box(20, 10), box(40, 10)}, 2, HAlign::leading), {40, 22});
    EXPECT_EQ(column.children[0].rect, QRectF(0, 0, 20, 10));
    EXPECT_EQ(column.children[1].rect, QRectF(0, 12, 40, 10));
}

TEST(Layout, FlexibleChildrenShareWhatRigidOnesLeave)
{
    const Placed root = placeIn(hstack({fill(Qt::red), box(20, 10), fill(Qt::blue)}, 10), {100, 10});
    // Two gaps of 10 and the rigid 20 leave 60 of the 100 points, so each fill gets 30.
    EXPECT_EQ(root.children[0].rect, QRectF(0, 0, 30, 10));
    EXPECT_EQ(root.children[1].rect, QRectF(40, 0, 20, 10));
    EXPECT_EQ(root.children[2].rect, QRectF(70, 0, 30, 10));

    const Placed spaced = placeIn(hstack({box(20, 10), spacer(), box(30, 10)}, 0), {100, 10});
    EXPECT_EQ(spaced.children[1].rect.width(), 50);
    EXPECT_EQ(spaced.children[2].rect.x(), 70);

    // A spacer gives way: a text beside it gets all the room but the spacer's minimum.
    const TextStyle style{.font = Font{11.5, Weight::semibold}};
    const View status = text("Preparando tu barra...", style);
    Layout measuring;
    const QSizeF line = measuring.size(status, Proposal::ideal());
    // The 60 extra points hold two gaps of 9 and the spacer's minimum of 4, which leaves 38 for "5
    // min". A spacer that took an equal share would squeeze the status text below its ideal width.
    const Placed row = placeIn(hstack({status, spacer(4), text("5 min", style).fixedSize()}, 9), {line.width() + 60, 30});
    EXPECT_EQ(row.children[0].rect.size(), line);

    // Spacers give way wherever they stand, also to a view that stretches without bound, and
    // the row fills what it is offered.
    for (const View& stretching : {hstack({spacer(10), fill(Qt::red)}, 0), hstack({fill(Qt::red), spacer(10)}, 0)}) {
        const Placed filled = placeIn(stretching, {100, 10});
        EXPECT_EQ(filled.rect, QRectF(0, 0, 100, 10));
        EXPECT_EQ(filled.children[0].rect.width() + filled.children[1].rect.width(), 100);
        // The spacer gets its minimum of 10 and the fill the other 90, in either order. Asking
        // whether the first child has a spacer minimum tells which order this is.
        EXPECT_EQ(filled.find("root/0")->rect.width(), filled.children[0].node->spacerMinimum() ? 10 : 90);
    }

    // At its ideal size a spacer keeps its minimum length.
    Layout layout;
    EXPECT_EQ(layout.size(hstack({box(20, 10), spacer(8), box(30, 10)}, 0), Proposal::ideal()), QSizeF(58, 10));
}

TEST(Layout, PlacingGivesTheSizesOfTheFirstPass)
{
    // Two wrapping texts share a row: placed, each keeps the lines it was measured with, so
    // nothing stands outside the row, also inside a modifier or another stack.
    const TextStyle style{.font = Font{13}};
    const QString words[] = {"Una descripción bastante larga del patrocinador",
                             "Entra con tu correo y conecta esta Mac allá."};
    const View row = hstack({text(words[0], style), text(words[1], style)}, 8);
    // The fractional step takes the row through many uneven widths, where a second pass could
    // easily break the lines at another place than the first.
    for (double width = 60; width < 300; width += 1.3) {
        for (const View& view : {row, row.id("row"), zstack({row}), row.padding(2)}) {
            Layout layout;
            const Placed root = layout.place(view, QRectF(0, 0, width, 400));
            const Placed* placedRow = &root;
            // Goes down through the wrappers, which have one child each, to the row, the first
            // node with two.
            while (placedRow->children.size() == 1)
                placedRow = &placedRow->children[0];
            ASSERT_EQ(placedRow->children.size(), 2u);
            const QRectF bounds = placedRow->rect.adjusted(-1e-9, -1e-9, 1e-9, 1e-9);
            for (size_t i = 0; i < 2; ++i) {
                const Placed& child = placedRow->children[i];
                EXPECT_TRUE(bounds.contains(child.rect)) << "at width " << width;
                // The proposal kept in the placed node must be the one its size came from: laying
                // out the same words at that width has to give the same size.
                EXPECT_EQ(child.rect.size(), Fonts::layout(words[i], style, child.proposal.width).size);
            }
        }
    }
}

TEST(Layout, FramesFixedFlexibleAndIdeal)
{
    const Placed fixed = placeIn(box(10, 10).frame(40, 20, Alignment::bottomTrailing()), {100, 100});
    // The frame is centred at (30, 40) and ends at (70, 60). The 10 by 10 box sits in that corner,
    // so it starts at (60, 50).
    EXPECT_EQ(fixed.rect, QRectF(30, 40, 40, 20));
    EXPECT_EQ(fixed.children[0].rect, QRectF(60, 50, 10, 10));

    const View wide = box(10, 10).frame(FrameBounds{.maxWidth = Proposal::infinity, .alignment = Alignment::leading()});
    const Placed stretched = placeIn(wide, {100, 30});
    EXPECT_EQ(stretched.rect, QRectF(0, 10, 100, 10));
    EXPECT_EQ(stretched.children[0].rect, QRectF(0, 10, 10, 10));

    Layout layout;
    // With no width offered, an unbounded maximum has nothing to fill and the box's own 10 stands.
    // fixedSize() gives the same result even when 100 by 30 is offered.
    EXPECT_EQ(layout.size(wide, Proposal::ideal()), QSizeF(10, 10));
    EXPECT_EQ(layout.size(wide.fixedSize(), Proposal::of({100, 30})), QSizeF(10, 10));
    // A minimum wins over the offer: the frame is 30 wide though only 20 was proposed, while the
    // height stays the box's own.
    EXPECT_EQ(layout.size(box(10, 10).frame(FrameBounds{.minWidth = 30}), Proposal::of({20, 20})), QSizeF(30, 10));
    EXPECT_EQ(layout.size(fill(Qt::red).frame(FrameBounds{.idealWidth = 44, .idealHeight = 12}), Proposal::ideal()),
              QSizeF(44, 12));
}

TEST(Layout, PaddingOffsetAndDecorations)
{
    const Placed padded = placeIn(box(10, 10).padding(Insets{1, 2, 3, 4}), {16, 14});
    // The insets run top, left, bottom, right: 2 + 10 + 4 = 16 across and 1 + 10 + 3 = 14 down,
    // with the box at (2, 1).
    EXPECT_EQ(padded.rect, QRectF(0, 0, 16, 14));
    EXPECT_EQ(padded.children[0].rect, QRectF(2, 1, 10, 10));

    const Placed moved = placeIn(box(10, 10).offset(5, -3), {10, 10});
    // An offset moves only the child. The node itself keeps its place and size, so views around it
    // would not shift.
    EXPECT_EQ(moved.rect, QRectF(0, 0, 10, 10));
    EXPECT_EQ(moved.children[0].rect, QRectF(5, -3, 10, 10));

    // A background takes the decorated view's size and is painted first.
    const Placed backed = placeIn(box(10, 10).background(fill(Qt::blue)).overlay(box(4, 4), Alignment::topLeading()),
                                  {10, 10});
    const Placed& background = backed.children[0];
    EXPECT_EQ(background.children[0].rect, QRectF(0, 0, 10, 10));
    // The background comes first among the children but carries number 1, so the order of children
    // is the order of painting and does not follow the numbers in the identities.
    EXPECT_EQ(background.children[0].identity, "root/0/1");
    EXPECT_EQ(backed.children[1].rect, QRectF(0, 0, 4, 4));
}

TEST(Layout, FittingSizeIsTheIdealSize)
{
    const View row = hstack({box(20, 12), vstack({box(10, 4), box(16, 4)}, 3)}, 6).padding(Insets{2, 3, 2, 3});
    Layout layout;
    // The inner column is 16 wide, its wider box, and 4 + 3 + 4 = 11 high, so the 12-point box
    // beside it sets the row's height.
    EXPECT_EQ(layout.size(row, Proposal::ideal()), QSizeF(3 + 20 + 6 + 16 + 3, 2 + 12 + 2));
}

TEST(Layout, ButtonsAreHitWhereTheirShapeIs)
{
    int hits = 0;
    const View round = button(box(40, 40), [&] { ++hits; }, Shape::circle());
    const Placed root = placeIn(round, {40, 40});
    ASSERT_NE(root.buttonAt({20, 20}), nullptr);
    // The circle's radius is 20. This point is about 24 from the centre, inside the button's
    // rectangle but outside its shape; the next one is 19.5 away and hits.
    EXPECT_EQ(root.buttonAt({3, 3}), nullptr);
    EXPECT_EQ(root.buttonAt({20, 39.5}), &root);
    root.buttonAt({20, 20})->node->button()->action();
    EXPECT_EQ(hits, 1);

    EXPECT_EQ(placeIn(button(box(40, 40), [] {}, Shape::rectangle(), false), {40, 40}).buttonAt({20, 20}), nullptr);

    // The front-most button wins; a disabled one lets the click through to what lies below.
    // A placed tree points into its view, which must outlive it.
    const View under = button(box(40, 40), [] {}).id("under");
    const View both = zstack({under, button(box(20, 20), [] {}).id("over")});
    const Placed stacked = placeIn(both, {40, 40});
    // The upper button covers 10 to 30 both ways, so the middle hits it and (2, 2) reaches the one
    // below. An id takes the place of the number in the path, and the button is its child 0.
    EXPECT_EQ(stacked.buttonAt({20, 20})->identity, "root/#over/0");
    EXPECT_EQ(stacked.buttonAt({2, 2})->identity, "root/#under/0");
    const View overDisabled = zstack({under, button(box(20, 20), [] {}, Shape::rectangle(), false)});
    const Placed passing = placeIn(overDisabled, {40, 40});
    EXPECT_EQ(passing.buttonAt({20, 20})->identity, "root/#under/0");
}

TEST(Layout, TooltipsAndPressedLabels)
{
    const View view = hstack({box(10, 10).help("Cerrar"), box(10, 10)}, 0);
    const Placed root = placeIn(view, {20, 10});
    EXPECT_EQ(root.tooltipAt({5, 5}), "Cerrar");
    EXPECT_EQ(root.tooltipAt({15, 5}), std::nullopt);

    const View pressable = button(box(10, 10), [] {}, Shape::rectangle(), true, box(8, 8)).id("b");
    // The layout is told which button is pressed by its identity, which must match the path
    // exactly: the id "b" under the root, then the button as child 0. A layout without it places
    // the normal label.
    Layout pressed(QStringLiteral("root/#b/0"));
    const Placed down = pressed.place(hstack({pressable}), QRectF(0, 0, 10, 10));
    EXPECT_EQ(down.children[0].children[0].children[0].rect.size(), QSizeF(8, 8));
    const Placed up = placeIn(hstack({pressable}), {10, 10});
    EXPECT_EQ(up.children[0].children[0].children[0].rect.size(), QSizeF(10, 10));
}
