/*
 * Checks the conversion between Qt's coordinates, where y grows downwards, and coordinates that
 * start at the primary display's bottom left and grow upwards.
 */
#include "platform/native/QtGlobalCoordinates.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using platform::Rect;
using platform::native::fromQtRect;
using platform::native::toQtPoint;

TEST(QtGlobalCoordinates, YGrowsUpFromThePrimaryDisplaysBottomLeft)
{
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const double height = primary.height();
    // The result holds the rectangle's lower edge: on a display 1080 high, one 24 high at the top
    // gets y = 1056.
    EXPECT_EQ(fromQtRect(QRect(primary.x() + 10, primary.y(), 220, 24)), (Rect{10, height - 24, 220, 24}));
    EXPECT_EQ(fromQtRect(QRect(primary.x(), primary.y() + primary.height(), 5, 5)), (Rect{0, -5, 5, 5}))
        << "below the primary display";
    EXPECT_EQ(toQtPoint(10, height - 24), QPoint(primary.x() + 10, primary.y() + 24));
    EXPECT_EQ(toQtPoint(0, 0), QPoint(primary.x(), primary.y() + primary.height()));
}
