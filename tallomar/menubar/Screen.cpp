/*
 * Picks the one screen to show by testing the inputs in order of precedence and returning at the
 * first match. Checks on the machine, the sign-in and the profile come first, then the bar states
 * that hold whatever the placement, then the placement, then the remaining bar states. Some kinds
 * carry data along: the remaining time, the sponsor or the time of resumption.
 */
#include "tallomar/menubar/Screen.h"

namespace tallomar {

namespace {

Screen::Kind forNoActivity(IneligibilityReason reason)
{
    switch (reason) {
    case IneligibilityReason::offline: return Screen::Kind::offline;
    case IneligibilityReason::barHidden: return Screen::Kind::preparing;
    // Every other reason, including one added later, falls back to idle.
    default: return Screen::Kind::idle;
    }
}

} // namespace

Screen Screen::resolve(const PresentationInputs& in)
{
    if (in.isVirtualMac)
        return Screen(Kind::virtualMac);
    if (!in.signedIn)
        return Screen(Kind::connect);
    if (in.needsOnboarding)
        return Screen(Kind::profile);

    const BarState& bar = in.bar;
    if (const auto* snoozed = bar.asSnoozed()) {
        // A snooze lacking either its end or its remaining time shows as an open pause, so
        // remaining_ is filled only for timedPause.
        if (!snoozed->until || !in.snoozeRemaining)
            return Screen(Kind::openPause);
        Screen screen(Kind::timedPause);
        screen.remaining_ = *in.snoozeRemaining;
        return screen;
    }
    // Settled before placement: sharing with noSpace still gives the sharing screen.
    if (bar.kind() == BarState::Kind::sharing)
        return Screen(Kind::sharing);
    if (bar.kind() == BarState::Kind::signedOut)
        return Screen(Kind::unlinked);

    // A placement problem wins over the ad and every other bar state.
    switch (in.placement) {
    case PillPlacement::noSpace: return Screen(Kind::noSpace);
    case PillPlacement::interveningIcon: return Screen(Kind::iconInBetween);
    // Until the placement is known, even a sponsor is held back.
    case PillPlacement::unknown: return Screen(Kind::preparing);
    case PillPlacement::normal: break;
    }

    switch (bar.kind()) {
    case BarState::Kind::sponsor: {
        Screen screen(Kind::sponsor);
        screen.sponsor_ = *bar.asSponsor();
        return screen;
    }
    case BarState::Kind::noActivity:
        return Screen(forNoActivity(bar.asNoActivity()->reason));
    case BarState::Kind::capped: {
        Screen screen(Kind::capped);
        screen.resumesAt_ = bar.asCapped()->resumesAt;
        return screen;
    }
    case BarState::Kind::connecting: return Screen(Kind::preparing);
    case BarState::Kind::offline: return Screen(Kind::offline);
    case BarState::Kind::noSponsors: return Screen(Kind::waiting);
    case BarState::Kind::snoozed:
    case BarState::Kind::sharing:
    case BarState::Kind::signedOut:
        break; // decided above
    }
    return Screen(Kind::preparing);
}

} // namespace tallomar
