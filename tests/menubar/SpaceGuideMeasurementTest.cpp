/*
 * Checks the two stages that turn menu-bar geometry into advice. evaluate reduces window frames,
 * the item match and the notch's right edge to a placement, a free width and an item frame; step
 * then turns such a measurement into fits, needsRoom with a fraction, or unmeasured. Both tests
 * are tables, so a new rule means a new row.
 */
#include "tallomar/menubar/placement/SpaceGuideMeasurement.h"

#include <gtest/gtest.h>

using platform::Rect;
using tallomar::GuideStep;
using tallomar::ItemMatch;
using tallomar::PillPlacement;
using tallomar::SpaceGuideMeasurement;

namespace {
const Rect screen{0, 0, 1512, 982};
constexpr double edge = 838;
// y runs upwards: 945 + 37 = 982 puts these frames flush with the top of the screen.
Rect onBar(double x, double width) { return Rect{x, 945, width, 37}; }
} // namespace

TEST(SpaceGuideMeasurement, Evaluate)
{
    const Rect item = onBar(840, 236);
    struct Case {
        const char* name;
        quint32 sampled;
        std::vector<Rect> frames;
        ItemMatch match;
        std::optional<double> edge;
        SpaceGuideMeasurement expected;
    };
    using P = PillPlacement;
    // Free width runs from the edge to the nearest window right of it, leaving out the item: 1078
    // - 838 = 240 holds the 236-wide item, 230 does not. With nothing there it runs to the
    // screen's end, 1512 - 838 = 674. A window across the edge leaves 0, one wholly left of it is
    // ignored. Without an edge, a found item's own width stands in. An item frame comes with
    // normal placement alone, which needs the item in the list.
    const std::vector<Case> cases{
        {"room of 240", 1, {item, onBar(edge + 240, 30)}, ItemMatch::found(item), edge, {P::normal, 240.0, item}},
        {"room of 230", 1, {item, onBar(edge + 230, 30)}, ItemMatch::found(item), edge, {P::noSpace, 230.0, {}}},
        {"nothing right of the item", 1, {item}, ItemMatch::found(item), edge, {P::normal, 1512 - edge, item}},
        {"icon between", 1, {onBar(edge, 30), item}, ItemMatch::found(item), edge,
         {P::interveningIcon, 0.0, {}}},
        {"item found but not in the list", 1, {onBar(edge + 300, 30)}, ItemMatch::found(item), edge,
         {P::noSpace, 300.0, {}}},
        {"item left of the notch", 1, {onBar(400, 236), onBar(1200, 30)}, ItemMatch::found(onBar(400, 236)), edge,
         {P::noSpace, 1200 - edge, {}}},
        {"windows left of the edge leave room", 1, {onBar(700, 100), onBar(1300, 30)}, ItemMatch::missing(), edge,
         {P::noSpace, 1300 - edge, {}}},
        {"a window over the edge leaves none", 1, {onBar(800, 100)}, ItemMatch::missing(), edge, {P::noSpace, 0.0, {}}},
        {"missing without a notch", 1, {onBar(100, 30)}, ItemMatch::missing(), {}, {P::noSpace, {}, {}}},
        {"found without a notch", 1, {onBar(1200, 236)}, ItemMatch::found(onBar(1200, 236)), {},
         {P::normal, 236.0, onBar(1200, 236)}},
        {"found without a notch, not listed", 1, {onBar(100, 30)}, ItemMatch::found(onBar(1200, 236)), {},
         {P::noSpace, 236.0, {}}},
        {"other display", 2, {item}, ItemMatch::found(item), edge, SpaceGuideMeasurement::unknown()},
        {"no windows", 1, {}, ItemMatch::missing(), edge, SpaceGuideMeasurement::unknown()},
        {"ambiguous", 1, {item}, ItemMatch::ambiguous(), edge, SpaceGuideMeasurement::unknown()},
    };
    for (const auto& c : cases) {
        const auto m = SpaceGuideMeasurement::evaluate(1, c.sampled, c.frames, c.match, c.edge, screen);
        EXPECT_EQ(m.placement, c.expected.placement) << c.name;
        EXPECT_EQ(m.freeWidth, c.expected.freeWidth) << c.name;
        EXPECT_EQ(m.itemFrame, c.expected.itemFrame) << c.name;
    }
}

TEST(SpaceGuideMeasurement, Step)
{
    using P = PillPlacement;
    const Rect item = onBar(840, 236);
    struct Case {
        SpaceGuideMeasurement measurement;
        GuideStep expected;
    };
    // The fractions follow (freeWidth - 21) / 236, held at 0 from below: 256 gives 235 / 236, 139
    // gives 118 / 236 = 0.5, 10 and NaN give 0, and 257 reaches 1, which means fits. A missing
    // width, an icon in between or an item frame already present gives unmeasured.
    const std::vector<Case> cases{
        {{P::noSpace, 257.0, {}}, GuideStep::fits()},
        {{P::noSpace, 256.0, {}}, GuideStep::needsRoom(235.0 / 236)},
        {{P::noSpace, 139.0, {}}, GuideStep::needsRoom(0.5)},
        {{P::noSpace, 10.0, {}}, GuideStep::needsRoom(0)},
        {{P::noSpace, {}, {}}, GuideStep::unmeasured()},
        {{P::interveningIcon, 300.0, {}}, GuideStep::unmeasured()},
        {{P::normal, 300.0, item}, GuideStep::unmeasured()},
        {{P::normal, 300.0, {}}, GuideStep::fits()},
        {{P::unknown, std::numeric_limits<double>::quiet_NaN(), {}}, GuideStep::needsRoom(0)},
        {SpaceGuideMeasurement::unknown(), GuideStep::unmeasured()},
    };
    for (const auto& c : cases) {
        const GuideStep step = c.measurement.step();
        EXPECT_EQ(step, c.expected) << int(step.kind()) << " " << step.fraction();
    }
}
