/*
 * Feeds samples to the stabiliser, mirrors what it establishes, and keeps a separate verdict on
 * whether the pill is visible. The verdict has two parts: `eligible_` follows the latest
 * judgement, while `blockedSinceAccountingTick_` remembers a failed one until the accounting
 * question is answered.
 */
#include "tallomar/menubar/placement/PillPlacementState.h"

namespace tallomar {

PillPlacementState::PillPlacementState(QObject* parent) : QObject(parent) {}

bool PillPlacementState::advance(const PillPlacementStabilizer::Sample& sample, bool missingItem)
{
    const bool committed = stabilizer_.update(sample, missingItem);
    mirrorEstablished();
    return committed;
}

void PillPlacementState::discardPendingSample()
{
    stabilizer_.dropPending();
    mirrorEstablished();
}

void PillPlacementState::mirrorEstablished()
{
    // Updated before the signal, so observers of `changed()` read the new frame. A commit that
    // alters only the frame or target emits nothing.
    currentFrame_ = stabilizer_.established.frame;
    // Observers hear only real changes.
    if (placement_ != stabilizer_.established.placement) {
        placement_ = stabilizer_.established.placement;
        Q_EMIT changed();
    }
}

bool PillPlacementState::surfaceCheck(quint32 displayID, bool surfaceVisible) const
{
    const auto& target = stabilizer_.established.target;
    return target && target->displayID == displayID && surfaceVisible;
}

void PillPlacementState::deny()
{
    eligible_ = false;
    blockedSinceAccountingTick_ = true;
}

void PillPlacementState::judgeWithoutWindowList(bool surfaceCheckPassed)
{
    if (placement_ != PillPlacement::normal)
        return deny();
    // Without a window list eligibility can be lost but not regained; that takes a normal sample
    // in `judgeSample`.
    eligible_ = eligible_ && surfaceCheckPassed;
    if (!eligible_)
        blockedSinceAccountingTick_ = true;
}

void PillPlacementState::judgeSample(PillPlacement samplePlacement, bool surfaceCheckPassed)
{
    if (placement_ != PillPlacement::normal || !surfaceCheckPassed || samplePlacement == PillPlacement::noSpace
        || samplePlacement == PillPlacement::interveningIcon)
        return deny();
    if (samplePlacement == PillPlacement::normal) {
        eligible_ = true;
        return;
    }
    // An undecided sample keeps the last answer.
    if (!eligible_)
        blockedSinceAccountingTick_ = true;
}

bool PillPlacementState::takeAccountingAnswer()
{
    // After a denial followed by a normal sample, `eligible_` is true but this answer is still
    // false; the next one can be true.
    const bool visible = eligible_ && !blockedSinceAccountingTick_;
    blockedSinceAccountingTick_ = false;
    return visible;
}

} // namespace tallomar
