/*
 * Feeds a session one window state and one measurement per tick and checks whether it says show,
 * hide or finish. The session carries state from tick to tick, namely the run of equal
 * measurements and whether a window was ever seen, so the order of the steps is what each case
 * tests. Every case starts with a fresh session.
 */
#include "tallomar/menubar/placement/SpaceGuideSession.h"

#include <gtest/gtest.h>

using namespace tallomar;
using platform::Rect;
using Window = SpaceGuideSession::Window;
using Kind = SpaceGuideSession::Presentation::Kind;

namespace {

const Rect settings{300, 200, 700, 600};
const Rect item{872, 950, 220, 32};
const SpaceGuideMeasurement settled{PillPlacement::normal, 400.0, item};
// Differs from settled in the frame's x alone, so the count has to compare frames, not just
// placement and width.
const SpaceGuideMeasurement moved{PillPlacement::normal, 400.0, Rect{900, 950, 220, 32}};
const SpaceGuideMeasurement full{PillPlacement::noSpace, 100.0, std::nullopt};

struct Step {
    Window window;
    SpaceGuideMeasurement measurement;
    Kind expected;
};

void run(const char* name, const std::vector<Step>& steps)
{
    SpaceGuideSession session;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto result = session.update(steps[i].window, steps[i].measurement);
        EXPECT_EQ(result.kind, steps[i].expected) << name << ", tick " << i;
        // The frame to stand beside matters when the panel is shown, so the other kinds skip this
        // check.
        if (result.kind == Kind::show) {
            EXPECT_EQ(result.beside, settings) << name << ", tick " << i;
        }
    }
}

} // namespace

TEST(SpaceGuideSession, FinishesOnTheThirdEqualMeasurementOrWhenTheWindowCloses)
{
    const Window visible = Window::visible(settings);
    run("settles", {{visible, full, Kind::show}, {visible, settled, Kind::show}, {visible, settled, Kind::show},
                    {visible, settled, Kind::finish}});
    run("another frame restarts the count", {{visible, settled, Kind::show}, {visible, settled, Kind::show},
                                             {visible, moved, Kind::show}, {visible, moved, Kind::show},
                                             {visible, moved, Kind::finish}});
    run("a window momentarily unknown restarts the count",
        {{visible, settled, Kind::show}, {visible, settled, Kind::show}, {Window::unknown(), settled, Kind::hide},
         {visible, settled, Kind::show}, {visible, settled, Kind::show}, {visible, settled, Kind::finish}});
    // The last none still hides, since an unknown window does not count as seen.
    run("no window before one was seen only hides",
        {{Window::none(), settled, Kind::hide}, {Window::unknown(), full, Kind::hide}, {Window::none(), full, Kind::hide}});
    // The bar is full throughout, so this finish comes from the window closing, not from settling.
    // The unknown tick in between does not make the session forget that it saw the window.
    run("the window closing after it was seen finishes",
        {{visible, full, Kind::show}, {Window::unknown(), full, Kind::hide}, {Window::none(), full, Kind::finish}});
}
