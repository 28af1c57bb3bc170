#pragma once

#include "tallomar/menubar/model/PresentationInputs.h"

namespace tallomar {

class AdEngine;
class AuthStore;
class PillPlacementState;
struct DeviceInfo;

// The inputs as they stand now; the pill's controllers leave the image size absent.
PresentationInputs currentPresentationInputs(const DeviceInfo& device, const AuthStore& auth, const AdEngine& engine,
                                             const PillPlacementState& placement);

} // namespace tallomar
