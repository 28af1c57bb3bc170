#pragma once

#include "platform/Size.h"
#include "tallomar/account/ConnectPhase.h"
#include "tallomar/core/BarState.h"
#include "tallomar/menubar/placement/PillPlacement.h"

#include <QString>
#include <optional>

namespace tallomar {

// The one record every visible state is computed from; filled afresh at each render from the
// engine, the account store, the placement state and the device description.
struct PresentationInputs {
    bool isVirtualMac = false;
    bool signedIn = false;
    ConnectPhase connect = ConnectPhase::idle;
    bool authBusy = false;
    bool needsOnboarding = false;
    bool profileStillMissing = false; // confirmed by the user, yet still pending on the server
    BarState bar;
    PillPlacement placement = PillPlacement::unknown;
    std::optional<QString> snoozeRemaining;   // time left of a timed pause, as short text
    std::optional<platform::Size> imageSize;  // pixels of the sponsor's picture once downloaded
    bool isMacOS26 = false;                   // the system's major version is 26 or later
    std::optional<qint64> expiryDays;         // whole days until the account session expires

    friend bool operator==(const PresentationInputs&, const PresentationInputs&) = default;
};

} // namespace tallomar
