/*
 * Drives PillPlacementStabilizer one sample at a time and checks when a candidate becomes the
 * established sample. Steps go through run(), which reports where update() returned true; the
 * tests then read established, pending and pendingCount off the same object. A candidate needs
 * three equal samples in a row, or ten while its item is flagged missing, and a different sample,
 * a flag change or an unknown placement breaks the row. Order therefore matters in the step lists,
 * and a second run() on one stabilizer goes on from the state the first one left.
 */
#include "tallomar/menubar/placement/PillPlacementStabilizer.h"

#include <gtest/gtest.h>

using platform::Rect;
using tallomar::PillPlacement;
using tallomar::PillPlacementStabilizer;
using tallomar::PillRenderTarget;
using Sample = PillPlacementStabilizer::Sample;

namespace {
Sample sample(PillPlacement placement, double x = 838)
{
    // Frame and target are filled in even for an unknown placement, so the unknown sample differs
    // from the empty Sample{} that a new stabilizer holds as established.
    return Sample{placement, Rect{x, 945, 236, 37}, PillRenderTarget{1, PillRenderTarget::Surface::notch}};
}

const Sample A = sample(PillPlacement::normal);
const Sample B = sample(PillPlacement::noSpace);
const Sample unknown = sample(PillPlacement::unknown);

struct Step {
    Sample sample;
    bool missing = false;
};

// Feeds the steps in order; answers the 1-based step that committed, 0 when none did.
int run(PillPlacementStabilizer& stabilizer, const std::vector<Step>& steps)
{
    int committedAt = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (stabilizer.update(steps[i].sample, steps[i].missing)) {
            EXPECT_EQ(committedAt, 0) << "committed twice";
            committedAt = int(i) + 1;
        }
    }
    return committedAt;
}
} // namespace

TEST(PillPlacementStabilizer, StartsUnsettled)
{
    const PillPlacementStabilizer s;
    EXPECT_EQ(s.established, Sample{});
    EXPECT_EQ(s.established.placement, PillPlacement::unknown);
    EXPECT_FALSE(s.pending);
    EXPECT_EQ(s.pendingCount, 0);
    EXPECT_FALSE(s.pendingMissing);
}

TEST(PillPlacementStabilizer, Sequences)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int committedAt;
        qint64 countAfter;
    };
    const Sample Bmoved = sample(PillPlacement::noSpace, 838.0001);
    // Bmissing has the same value as B, so the flag beside it is what raises the limit from three
    // to ten.
    const Sample Bmissing = B;
    const std::vector<Case> cases{
        {"three equal commit", {{A}, {A}, {A}}, 3, 0},
        {"alternation never commits", {{A}, {A}, {B}, {A}}, 0, 1},
        {"unknown drops the pending sample", {{A}, {A}, {unknown}, {A}, {A}}, 0, 2},
        {"unknown never commits", {{unknown}, {unknown}, {unknown}, {unknown}}, 0, 0},
        {"frames apart by any amount differ", {{B}, {B}, {Bmoved}}, 0, 1},
        {"vanished item needs ten", {{Bmissing, true}, {Bmissing, true}, {Bmissing, true}, {Bmissing, true},
                                     {Bmissing, true}, {Bmissing, true}, {Bmissing, true}, {Bmissing, true},
                                     {Bmissing, true}, {Bmissing, true}},
         10, 0},
        {"nine is not enough", std::vector<Step>(9, Step{Bmissing, true}), 0, 9},
        {"a flag change restarts", {{B, true}, {B, true}, {B, false}, {B, false}, {B, false}}, 5, 0},
        {"found elsewhere needs three", {{B, false}, {B, false}, {B, false}}, 3, 0},
        {"back to missing restarts at one", {{B, false}, {B, false}, {B, true}}, 0, 1},
    };
    for (const auto& c : cases) {
        PillPlacementStabilizer s;
        EXPECT_EQ(run(s, c.steps), c.committedAt) << c.name;
        EXPECT_EQ(s.pendingCount, c.countAfter) << c.name;
        // In the rows that commit, the commit falls on the last step, so the last sample must be
        // the established one. In the other rows the starting value has to survive.
        if (c.committedAt)
            EXPECT_EQ(s.established, c.steps.back().sample) << c.name;
        else
            EXPECT_EQ(s.established, Sample{}) << c.name;
    }
}

TEST(PillPlacementStabilizer, SampleEqualToEstablishedDropsThePending)
{
    PillPlacementStabilizer s;
    ASSERT_EQ(run(s, {{A}, {A}, {A}}), 3);
    // B counts 1, A equals the established sample and clears it, and the second B starts at 1
    // again. The run after this needs two more B samples to reach three.
    EXPECT_EQ(run(s, {{B}, {A}, {B}}), 0);
    EXPECT_EQ(s.established, A);
    EXPECT_EQ(s.pending, B);
    EXPECT_EQ(s.pendingCount, 1);
    EXPECT_EQ(run(s, {{B}, {B}}), 2);
    EXPECT_EQ(s.established, B);
}

TEST(PillPlacementStabilizer, TargetsAndAbsentPartsCompare)
{
    Sample other = A;
    other.target->displayID = 2;
    EXPECT_NE(A, other);
    other = A;
    other.target->surface = PillRenderTarget::Surface::floating;
    EXPECT_NE(A, other);
    other = A;
    other.frame.reset();
    EXPECT_NE(A, other);
    other.target.reset();
    Sample bare{PillPlacement::normal, std::nullopt, std::nullopt};
    EXPECT_EQ(other, bare);
}
