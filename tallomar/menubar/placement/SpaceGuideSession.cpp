/*
 * Decides on each tick whether the guide's panel shows, hides or finishes, from the window search
 * and the pill measurement.
 */
#include "tallomar/menubar/placement/SpaceGuideSession.h"

namespace tallomar {

SpaceGuideSession::Presentation SpaceGuideSession::update(const Window& window, const SpaceGuideMeasurement& measurement)
{
    using Result = Presentation::Kind;
    if (window.kind != Window::Kind::visible) {
        recovery = {};
        // An unknown result only hides the panel, even after a sighting; the window may still be
        // open.
        return {window.kind == Window::Kind::none && sawWindow ? Result::finish : Result::hide, {}};
    }
    sawWindow = true;
    const Presentation show{Result::show, window.frame};
    if (measurement.placement != PillPlacement::normal || !measurement.itemFrame) {
        recovery = {};
        return show;
    }
    const PillPlacementStabilizer::Sample sample{PillPlacement::normal, measurement.itemFrame, std::nullopt};
    // An item that moved after settling has to settle again at its new frame.
    if (recovery.established.frame && recovery.established.frame != measurement.itemFrame)
        recovery = {};
    const bool settled = recovery.established == sample || recovery.update(sample, false);
    return settled ? Presentation{Result::finish, {}} : show;
}

} // namespace tallomar
