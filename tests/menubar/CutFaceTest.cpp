/*
 * Renders faces and probes single pixels, so the shape is checked as drawn: the head's outline,
 * the visor cut into it and the features inside that. Positions are in points from the top left, y
 * downwards, turned into pixels by one shared scale. Alpha tells ink from clear; whole colours are
 * compared where the ink or the backdrop matters.
 */
#include "tallomar/menubar/views/CutFace.h"
#include "tallomar/core/Theme.h"

#include "ui/Layout.h"

#include <gtest/gtest.h>

using namespace tallomar;

namespace {

constexpr double scale = 8;

QImage glyph(Face face, QSizeF size, const QColor& ink = Qt::white)
{
    return ui::render(CutFace(face).body(ink), size, scale);
}

// Truncates to the pixel holding the point: x 2.4 gives 19.2, so column 19. A probe expecting 0 or
// 255 must keep off curved edges, where antialiasing can leave values between.
int alphaAt(const QImage& image, double x, double y) { return image.pixelColor(int(x * scale), int(y * scale)).alpha(); }

} // namespace

TEST(CutFace, InkedHeadWithRoundedBottomCornersAndAClearVisor)
{
    const QImage image = glyph(Face::b1, {22, 20}, Theme::lightBarInk());
    EXPECT_EQ(image.pixelColor(int(11 * scale), int(15 * scale)), Theme::lightBarInk());
    // 5-point bottom corners, centred at (5, 15) and (17, 15).
    EXPECT_EQ(alphaAt(image, 0.1, 19.9), 0);
    // This lies 3.8 points from the corner's centre each way, about 5.4 in all, beyond the radius;
    // (2.2, 17.8) is about 4.0 away, within it.
    EXPECT_EQ(alphaAt(image, 1.2, 18.8), 0);
    EXPECT_EQ(alphaAt(image, 2.2, 17.8), 255);
    EXPECT_EQ(alphaAt(image, 20.8, 18.8), 0);
    EXPECT_EQ(alphaAt(image, 5.5, 19.8), 255);
    EXPECT_EQ(alphaAt(image, 0.1, 14.5), 255);
    // The visor: x 2.7 to 19.3, from the top edge 7.9 points down.
    EXPECT_EQ(alphaAt(image, 11, 0.1), 0);
    EXPECT_EQ(alphaAt(image, 11, 7.6), 0);
    EXPECT_EQ(alphaAt(image, 11, 8.2), 255);
    EXPECT_EQ(alphaAt(image, 3.0, 4), 0);
    EXPECT_EQ(alphaAt(image, 2.4, 4), 255);
    EXPECT_EQ(alphaAt(image, 19.1, 4), 0);
    EXPECT_EQ(alphaAt(image, 19.6, 4), 255);
    // The fillets flare the visor's sides into the top edge.
    EXPECT_EQ(alphaAt(image, 2.6, 0.05), 0);
    EXPECT_EQ(alphaAt(image, 1.9, 0.05), 255);
}

TEST(CutFace, FeaturesStandInsideTheVisor)
{
    struct Case {
        Face face;
        // Points that must be fully inked; an empty list demands a visor without ink.
        std::vector<QPointF> inked;
    };
    const Case cases[] = {
        {Face::b1, {}},
        {Face::b2, {}},
        {Face::d1, {}},
        {Face::d9, {}},
        {Face::c1, {{8.2, 3.4}, {13.8, 3.4}}},
        {Face::c8, {{10.6, 3.4}, {16.2, 3.4}}},
        {Face::play, {{8.0, 4.0}, {12.7, 4.0}, {15.2, 4.0}}},
        {Face::x, {{8.2, 3.2}, {14.1, 3.2}}},
        {Face::b5, {{7.9, 3.4}, {11.0, 3.4}, {14.1, 3.4}}},
    };
    for (const Case& c : cases) {
        const QImage image = glyph(c.face, {22, 20});
        // Counts even faint ink, sampled every quarter point, which is every second pixel.
        int inkedInVisor = 0;
        for (double y = 0.5; y < 7.5; y += 0.25) // clear of the visor's rounded corners
            for (double x = 6; x < 16; x += 0.25)
                inkedInVisor += alphaAt(image, x, y) > 0;
        EXPECT_EQ(inkedInVisor > 0, !c.inked.empty()) << rawValue(c.face).toStdString();
        for (QPointF point : c.inked)
            EXPECT_EQ(alphaAt(image, point.x(), point.y()), 255) << rawValue(c.face).toStdString() << " at " << point.x();
    }
    // c1's eyes look ahead: the space between them is clear.
    EXPECT_EQ(alphaAt(glyph(Face::c1, {22, 20}), 11, 3.4), 0);
}

TEST(CutFace, ATallerViewOnlyLengthensTheHead)
{
    const QImage shortOne = glyph(Face::c1, {22, 20});
    const QImage tall = glyph(Face::c1, {22, 40});
    for (QPointF point : {QPointF(11, 4), QPointF(11, 8.2), QPointF(8.2, 3.4), QPointF(2.4, 4), QPointF(3.0, 4)})
        EXPECT_EQ(alphaAt(tall, point.x(), point.y()), alphaAt(shortOne, point.x(), point.y())) << point.x() << "," << point.y();
    EXPECT_EQ(alphaAt(tall, 11, 35), 255);
    // Clear at height 20, where the corner was; here it is on the straight side, the corner having
    // moved down to 39.9.
    EXPECT_EQ(alphaAt(tall, 0.1, 19.9), 255);
    EXPECT_EQ(alphaAt(tall, 0.1, 39.9), 0);
}

TEST(CutFace, TheVisorShowsWhatLiesBeneath)
{
    // The face is stacked over the yellow, so yellow at the visor proves a hole, not a painted
    // patch.
    const ui::View onYellow = ui::zstack({ui::fill(Theme::warn()), CutFace(Face::c1).body(Qt::white)});
    const QImage image = ui::render(onYellow, {22, 20}, scale);
    EXPECT_EQ(image.pixelColor(int(11 * scale), int(4 * scale)), Theme::warn());
    EXPECT_EQ(image.pixelColor(int(8.2 * scale), int(3.4 * scale)), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(int(11 * scale), int(15 * scale)), QColor(Qt::white));
}
