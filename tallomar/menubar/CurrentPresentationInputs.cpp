/*
 * Reads the device, sign-in, engine and placement objects once each call and puts the answers into
 * a fresh value. Nothing is kept between calls, so a caller has to ask again after a change.
 */
#include "tallomar/menubar/CurrentPresentationInputs.h"

#include "tallomar/account/AuthStore.h"
#include "tallomar/core/DeviceInfo.h"
#include "tallomar/engine/AdEngine.h"
#include "tallomar/menubar/placement/PillPlacementState.h"

namespace tallomar {

PresentationInputs currentPresentationInputs(const DeviceInfo& device, const AuthStore& auth, const AdEngine& engine,
                                             const PillPlacementState& placement)
{
    PresentationInputs in;
    in.isVirtualMac = device.isVirtualMac;
    in.signedIn = auth.state().isSignedIn();
    in.connect = auth.connectPhase();
    in.authBusy = auth.isBusy();
    in.needsOnboarding = auth.needsOnboarding();
    in.profileStillMissing = auth.profileStillMissing();
    in.bar = engine.state();
    in.placement = placement.placement();
    in.snoozeRemaining = engine.snoozeRemainingText();
    in.isMacOS26 = device.isMacOS26;
    // With no day count to tell, expiryDays keeps the default that PresentationInputs gives it.
    if (const std::optional<int> days = auth.daysUntilExpiry())
        in.expiryDays = *days;
    return in;
}

} // namespace tallomar
