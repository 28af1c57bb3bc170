/*
 * Counts equal samples in a row and commits one as established once it has been seen often enough.
 * An unknown sample, or one equal to what is established, throws the count away.
 */
#include "tallomar/menubar/placement/PillPlacementStabilizer.h"

namespace tallomar {

bool PillPlacementStabilizer::update(const Sample& sample, bool missingItem)
{
    if (sample.placement == PillPlacement::unknown || sample == established) {
        dropPending();
        return false;
    }
    // A different sample starts again at 1: after A, A, B it takes two more B to settle B.
    if (pending && *pending == sample && pendingMissing == missingItem) {
        ++pendingCount;
    } else {
        pending = sample;
        pendingMissing = missingItem;
        pendingCount = 1;
    }
    const qint64 needed = pendingMissing ? samplesToSettleMissing : samplesToSettle;
    if (pendingCount < needed)
        return false;
    established = sample;
    dropPending();
    return true;
}

void PillPlacementStabilizer::dropPending()
{
    pending.reset();
    pendingCount = 0;
}

} // namespace tallomar
