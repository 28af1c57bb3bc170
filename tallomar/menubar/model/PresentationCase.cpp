/*
 * Sorts the inputs into exactly one case by testing conditions in a fixed order and returning at
 * the first that holds. Account conditions come first, then pauses and sharing, then placement,
 * and last what the engine reports. Moving a test changes which message wins when several
 * conditions hold at once.
 */
#include "tallomar/menubar/model/PresentationCase.h"

namespace tallomar {

namespace {

// Only two reasons have a case of their own; any other, including one added later, reads as idle.
PresentationCase::Kind forNoActivity(IneligibilityReason reason)
{
    switch (reason) {
    case IneligibilityReason::offline: return PresentationCase::Kind::offline;
    case IneligibilityReason::barHidden: return PresentationCase::Kind::preparing;
    default: return PresentationCase::Kind::idle;
    }
}

} // namespace

PresentationCase PresentationCase::resolve(const PresentationInputs& in)
{
    if (in.isVirtualMac)
        return PresentationCase(Kind::virtualMac);
    // A signed-out user who also needs onboarding is asked to connect first.
    if (!in.signedIn)
        return PresentationCase(Kind::connect);
    if (in.needsOnboarding)
        return PresentationCase(Kind::profile);

    const BarState& bar = in.bar;
    if (const auto* snoozed = bar.asSnoozed()) {
        // A timed pause needs both an end and a text for the time left. With an end but no text,
        // it is shown as an open pause rather than with an empty remainder.
        if (!snoozed->until || !in.snoozeRemaining)
            return PresentationCase(Kind::openPause);
        PresentationCase presentation(Kind::timedPause);
        presentation.remaining_ = *in.snoozeRemaining;
        return presentation;
    }
    if (bar.kind() == BarState::Kind::sharing)
        return PresentationCase(Kind::sharing);
    // Tested before placement, so an unlinked device is asked to connect even while the pill has
    // no space.
    if (bar.kind() == BarState::Kind::signedOut)
        return PresentationCase(Kind::unlinked);

    // A placement problem wins over the ad and every other bar state.
    switch (in.placement) {
    case PillPlacement::noSpace: return PresentationCase(Kind::noSpace);
    case PillPlacement::interveningIcon: return PresentationCase(Kind::iconInBetween);
    // A running ad therefore still shows as preparing until the placement is known.
    case PillPlacement::unknown: return PresentationCase(Kind::preparing);
    case PillPlacement::normal: break;
    }

    // The sponsor, activity and capped payloads are read without a null check, relying on the kind
    // to match the payload.
    switch (bar.kind()) {
    case BarState::Kind::sponsor: {
        PresentationCase presentation(Kind::sponsor);
        presentation.sponsor_ = *bar.asSponsor();
        return presentation;
    }
    case BarState::Kind::noActivity:
        return PresentationCase(forNoActivity(bar.asNoActivity()->reason));
    case BarState::Kind::capped: {
        PresentationCase presentation(Kind::capped);
        presentation.resumesAt_ = bar.asCapped()->resumesAt;
        return presentation;
    }
    case BarState::Kind::connecting: return PresentationCase(Kind::preparing);
    case BarState::Kind::offline: return PresentationCase(Kind::offline);
    case BarState::Kind::noSponsors: return PresentationCase(Kind::waiting);
    case BarState::Kind::snoozed:
    case BarState::Kind::sharing:
    case BarState::Kind::signedOut:
        break; // decided above
    }
    return PresentationCase(Kind::preparing);
}

} // namespace tallomar
