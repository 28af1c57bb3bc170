#include "ui/Animation.h"
#include "ui/Context.h"

#include <gtest/gtest.h>

using namespace ui;

TEST(Animation, BezierCurveWaitsOutItsDelayThenFollowsItsControlPoints)
{
    const Animation badge = Animation::bezier({0.25, 0.1}, {0.25, 1.0}, 0.15, 0.25);
    EXPECT_DOUBLE_EQ(badge.end(), 0.4);
    EXPECT_EQ(badge.progress(0), 0);
    EXPECT_EQ(badge.progress(0.25), 0);
    EXPECT_DOUBLE_EQ(badge.progress(0.4), 1);
    // This curve runs well ahead of a straight line halfway through.
    EXPECT_GT(badge.progress(0.325), 0.75);
    EXPECT_LT(badge.progress(0.325), 0.85);
    // With the platform's control points it is the platform's ease-in-out.
    EXPECT_NEAR(cubicBezier(0.3, {0.42, 0}, {0.58, 1}), easeInOut(0.3), 1e-12);
}

// A value waiting out its delay stands still but keeps asking for frames, or it would never
// start.
TEST(Animation, DelayedValueAsksForFramesWhileItWaits)
{
    const Animation delayed = Animation::bezier({0.25, 0.1}, {0.25, 1.0}, 0.15, 0.25);
    Store store;
    const auto frameAt = [&](double now, double target) {
        Context context(store, now, {});
        const double value = context.animated("badge", target, delayed);
        return std::make_pair(value, context.nextFrame().has_value());
    };
    EXPECT_EQ(frameAt(0, 0), std::make_pair(0.0, false));
    EXPECT_EQ(frameAt(1, 1), std::make_pair(0.0, true));
    EXPECT_EQ(frameAt(1.2, 1), std::make_pair(0.0, true));
    EXPECT_EQ(frameAt(1.41, 1), std::make_pair(1.0, false));
}
