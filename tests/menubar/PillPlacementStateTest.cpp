/*
 * Checks how the settled placement and the visibility answer taken once a second follow from
 * samples. advance() feeds the stabilizer and changes what is published, while judgeSample(),
 * judgeWithoutWindowList() and deny() decide eligibility at once, without waiting for a placement
 * to settle. A denial also leaves a mark that stays until takeAccountingAnswer(), so a pill that
 * was hidden and came back still loses that second. The table test sets up these states directly;
 * RecordedDesk reaches them from window lists through PillPlacementLogic.
 */
#include "tallomar/menubar/placement/PillPlacementLogic.h"
#include "tallomar/menubar/placement/PillPlacementState.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using platform::Rect;
using tallomar::ListedWindow;
using tallomar::PillPlacement;
using tallomar::PillPlacementState;
using tallomar::PillRenderTarget;
using Sample = tallomar::PillPlacementStabilizer::Sample;
namespace logic = tallomar::PillPlacementLogic;

namespace {
constexpr quint32 display = 1;

Sample sample(PillPlacement placement, double x = 838)
{
    return Sample{placement, Rect{x, 945, 236, 37}, PillRenderTarget{display, PillRenderTarget::Surface::notch}};
}

void settle(PillPlacementState& state, const Sample& s)
{
    // Three equal samples with the missing flag off are the shortest row that commits. The
    // assertion below leaves this helper but not the calling test, so a failed settle still lets
    // the caller run on.
    for (int i = 0; i < 3; ++i)
        state.advance(s, false);
    ASSERT_EQ(state.placement(), s.placement);
}
} // namespace

TEST(PillPlacementState, StartsUnknownAndNotVisible)
{
    const PillPlacementState state;
    EXPECT_EQ(state.placement(), PillPlacement::unknown);
    EXPECT_FALSE(state.currentFrame());
    EXPECT_FALSE(state.eligible());
    EXPECT_FALSE(state.blockedSinceAccountingTick());
    EXPECT_FALSE(state.stabilizer().established.target);
}

TEST(PillPlacementState, PublishesOnlyRealChanges)
{
    PillPlacementState state;
    QSignalSpy changes(&state, &PillPlacementState::changed);
    const Sample a = sample(PillPlacement::normal);
    EXPECT_FALSE(state.advance(a, false));
    EXPECT_FALSE(state.advance(a, false));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(state.advance(a, false));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(state.placement(), PillPlacement::normal);
    EXPECT_EQ(state.currentFrame(), a.frame);

    // Same placement, item moved: the frame follows, nobody is told.
    const Sample moved = sample(PillPlacement::normal, 900);
    for (int i = 0; i < 3; ++i)
        state.advance(moved, false);
    EXPECT_EQ(state.currentFrame(), moved.frame);
    EXPECT_EQ(changes.count(), 1);

    // One sample makes a candidate but commits nothing. Discarding it must leave the published
    // placement alone and send no signal.
    state.advance(sample(PillPlacement::noSpace), false);
    state.discardPendingSample();
    EXPECT_FALSE(state.stabilizer().pending);
    EXPECT_EQ(state.placement(), PillPlacement::normal);
    EXPECT_EQ(changes.count(), 1);
}

TEST(PillPlacementState, SurfaceCheck)
{
    PillPlacementState state;
    EXPECT_FALSE(state.surfaceCheck(display, true)); // nothing settled
    settle(state, sample(PillPlacement::normal));
    // The check needs a settled target on the same display and a surface reported as shown; the
    // two lines below break one of these conditions each.
    EXPECT_TRUE(state.surfaceCheck(display, true));
    EXPECT_FALSE(state.surfaceCheck(display, false));
    EXPECT_FALSE(state.surfaceCheck(display + 1, true));
}

TEST(PillPlacementState, EligibilityRules)
{
    enum class Judge { sample, noWindowList, deny };
    struct Case {
        const char* name;
        PillPlacement published;
        bool eligibleBefore;
        Judge judge;
        PillPlacement samplePlacement;
        bool surfaceOK;
        bool eligibleAfter;
        bool blockedAfter;
    };
    using P = PillPlacement;
    const std::vector<Case> cases{
        {"visible", P::normal, false, Judge::sample, P::normal, true, true, false},
        {"not settled yet", P::unknown, false, Judge::sample, P::normal, true, false, true},
        {"settled full", P::noSpace, false, Judge::sample, P::normal, true, false, true},
        {"surface not shown", P::normal, true, Judge::sample, P::normal, false, false, true},
        {"sample full", P::normal, true, Judge::sample, P::noSpace, true, false, true},
        {"sample with icon between", P::normal, true, Judge::sample, P::interveningIcon, true, false, true},
        {"undecided keeps yes", P::normal, true, Judge::sample, P::unknown, true, true, false},
        {"undecided keeps no", P::normal, false, Judge::sample, P::unknown, true, false, true},
        {"no list, settled normal", P::normal, true, Judge::noWindowList, P::unknown, true, true, false},
        {"no list, surface gone", P::normal, true, Judge::noWindowList, P::unknown, false, false, true},
        {"no list, was not visible", P::normal, false, Judge::noWindowList, P::unknown, true, false, true},
        {"no list, not settled", P::unknown, false, Judge::noWindowList, P::unknown, true, false, true},
        {"no display", P::normal, true, Judge::deny, P::unknown, true, false, true},
    };
    for (const auto& c : cases) {
        PillPlacementState state;
        if (c.published != P::unknown)
            settle(state, sample(c.published));
        // The rows that start eligible publish normal, because a normal sample is not enough
        // without a settled normal placement, as the second and third rows show. The other rows
        // start from an explicit denial.
        if (c.eligibleBefore)
            state.judgeSample(P::normal, true);
        else
            state.deny();
        // Clears the mark a denial in the setup left behind, so that blockedAfter reports the
        // judgement under test alone. Taking the answer leaves eligible() as it was, which the
        // assertion below confirms.
        state.takeAccountingAnswer();
        ASSERT_EQ(state.eligible(), c.eligibleBefore) << c.name;

        switch (c.judge) {
        case Judge::sample: state.judgeSample(c.samplePlacement, c.surfaceOK); break;
        case Judge::noWindowList: state.judgeWithoutWindowList(c.surfaceOK); break;
        case Judge::deny: state.deny(); break;
        }
        EXPECT_EQ(state.eligible(), c.eligibleAfter) << c.name;
        EXPECT_EQ(state.blockedSinceAccountingTick(), c.blockedAfter) << c.name;
    }
}

namespace {
// One notch display, replayed from recorded window lists as the overlay samples it.
struct RecordedDesk {
    static constexpr int statusLevel = 25;
    const Rect screen{0, 0, 1512, 982};
    static constexpr double notchEdge = 838;
    PillPlacementState state;

    // With advance false the windows are measured and judged but the stabilizer is not fed, so a
    // tick can deny a second without bringing a placement closer to settling.
    void sampleStep(const std::vector<ListedWindow>& windows, bool advance)
    {
        const auto frames = logic::statusFrames(windows, statusLevel, screen);
        const auto match = logic::matchItem(frames, 236, {screen});
        const auto m = logic::measure(display, screen, notchEdge, 37, frames, match, std::nullopt, frames.empty(), true);
        if (advance)
            state.advance(m.sample, m.missingItem);
        // Judged after the advance because surfaceCheck() needs a settled target. The third equal
        // sample settles it first and can then be judged visible in the same step.
        state.judgeSample(m.sample.placement, state.surfaceCheck(display, true));
    }
    // The engine's question once a second.
    bool tick(const std::vector<ListedWindow>& windows)
    {
        sampleStep(windows, false);
        return state.takeAccountingAnswer();
    }
};

ListedWindow statusWindow(quint32 number, double x, double width)
{
    // The literal 25 has to equal RecordedDesk::statusLevel, the level that statusFrames() is
    // asked for.
    return ListedWindow{number, 300 + number, "app" + QString::number(number), 25, Rect{x, 945, width, 37}, true};
}

// Window 1 has the width of 236 that sampleStep() passes to matchItem(), and it starts at 860, to
// the right of the notch edge at 838. The second list drops just this window and keeps its two
// neighbours, so the list of frames is not empty while the item is gone.
const std::vector<ListedWindow> inPlace{statusWindow(1, 860, 236), statusWindow(2, 1200, 30), statusWindow(3, 1240, 30)};
const std::vector<ListedWindow> vanished{statusWindow(2, 1200, 30), statusWindow(3, 1240, 30)};
} // namespace

TEST(PillPlacementState, OneHiddenSampleBetweenTwoTicksCostsTheNextSecond)
{
    RecordedDesk desk;
    for (int i = 0; i < 3; ++i)
        desk.sampleStep(inPlace, true);
    ASSERT_EQ(desk.state.placement(), PillPlacement::normal);
    EXPECT_FALSE(desk.tick(inPlace)); // the samples before it settled were denials
    EXPECT_TRUE(desk.tick(inPlace));

    // This sample denies and starts a candidate at count 1. The next one equals the established
    // sample, so it drops the candidate and restores eligibility, but the mark of the denial stays
    // for the first tick. That tick clears it, and the second tick answers yes.
    desk.sampleStep(vanished, true);  // one bad sample...
    desk.sampleStep(inPlace, true);   // ...then visible again before the tick
    EXPECT_EQ(desk.state.placement(), PillPlacement::normal);
    EXPECT_TRUE(desk.state.eligible());
    EXPECT_FALSE(desk.tick(inPlace));
    EXPECT_TRUE(desk.tick(inPlace));
}

TEST(PillPlacementState, VanishedItemIsDeniedAtOnceAndSettlesAfterTen)
{
    RecordedDesk desk;
    for (int i = 0; i < 3; ++i)
        desk.sampleStep(inPlace, true);
    desk.tick(inPlace);
    QSignalSpy changes(&desk.state, &PillPlacementState::changed);
    for (int i = 1; i <= 10; ++i) {
        // Each round measures the vanished list twice, here and in the tick, but feeds the
        // stabilizer once. If ticks counted too, noSpace would settle in round 5 instead of round
        // 10.
        desk.sampleStep(vanished, true);
        EXPECT_FALSE(desk.tick(vanished)) << i;
        EXPECT_EQ(desk.state.placement(), i < 10 ? PillPlacement::normal : PillPlacement::noSpace) << i;
    }
    EXPECT_EQ(changes.count(), 1);
    // The non-advancing steps never moved the count.
    EXPECT_FALSE(desk.state.stabilizer().pending);
}
